// Of the top-level files only main.cpp may include app/.
#include "app/startup.h"
