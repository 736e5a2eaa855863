// A folder outside the table still may not include app/.
#include "app/seams.h"
