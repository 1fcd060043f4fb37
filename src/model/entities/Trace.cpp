/*
 * Ties the trace entity to the solid, its base class.
 */
#include "model/entities/Trace.h"

KV_ENTITY_CLASS_IMPL(TkvDXFTrace, TkvDXFSolid)
