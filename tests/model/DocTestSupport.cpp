/*
 * Expands the class macro once for each of the two test entity types.
 */
#include "DocTestSupport.h"

KV_ENTITY_CLASS_IMPL(TTestBoxEntity, TkvDXFPenEntity)
KV_ENTITY_CLASS_IMPL(TTestInsert, TkvDXFPenEntity)
