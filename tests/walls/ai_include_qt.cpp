// The assistant layer has no Qt.
#include <QString>
