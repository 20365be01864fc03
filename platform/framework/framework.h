// Everything of the application framework in one include.
#pragma once

#include "platform/framework/app.h"
#include "platform/framework/cstring.h"
#include "platform/framework/exceptions.h"
#include "platform/framework/file.h"
#include "platform/framework/objarray.h"
#include "platform/framework/object.h"
