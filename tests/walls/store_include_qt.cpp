// The store has no Qt.
#include <QString>
