// A lower folder including a higher one; the angle-bracket include is a system header.
#include <app/startup.h>
#include "app/startup.h"
