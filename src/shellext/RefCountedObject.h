// Base of the class objects and shell objects: construction and destruction
// re-read the logging switch.
#pragma once

#include "shellext/Log.h"

class RefCountedObject {
public:
    RefCountedObject() { RefreshLogSwitch(); }
    ~RefCountedObject() { RefreshLogSwitch(); }
    RefCountedObject(const RefCountedObject&) { RefreshLogSwitch(); }
    RefCountedObject& operator=(const RefCountedObject&) = default;
};
