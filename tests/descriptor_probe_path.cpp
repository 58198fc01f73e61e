/*
 * The header's extern declaration gives this const pointer its external linkage.
 */
#include "descriptor_probe_path.h"

const char* const descriptorProbePath = DESCRIPTOR_PROBE;
