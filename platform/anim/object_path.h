#pragma once
// Object paths live in the core (platform/core/object_path.h); this header keeps existing includes working.
#include "platform/core/object_path.h"
#include "platform/core/object.h"
