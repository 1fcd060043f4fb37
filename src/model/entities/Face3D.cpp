/*
 * Supplies the class implementation of the 3DFACE entity, derived from TkvDXFSolid.
 */
#include "model/entities/Face3D.h"

KV_ENTITY_CLASS_IMPL(TkvDXF3dFace, TkvDXFSolid)
