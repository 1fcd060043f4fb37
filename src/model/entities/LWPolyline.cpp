/*
 * Supplies the class implementation of the lightweight polyline over TkvDXFPolyline.
 */
#include "model/entities/LWPolyline.h"

KV_ENTITY_CLASS_IMPL(TkvDXFLWPolyline, TkvDXFPolyline)
