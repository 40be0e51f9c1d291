#include "text/cell_converter.h"
