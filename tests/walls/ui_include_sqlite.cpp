// Screens call store operations; they never open SQLite themselves.
#include <sqlite3.h>
