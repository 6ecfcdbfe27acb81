// TODO: placeholder until its issue lands.
#include "store/alarm.h"
