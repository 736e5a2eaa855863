// A folder including its own folder and one of its own layer.
#include "webui/a.h"
#include "panel/b.h"
