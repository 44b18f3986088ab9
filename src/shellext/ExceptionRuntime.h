// The C++ runtime that each library links statically, made ready at load for
// exceptions thrown while memory is exhausted.
#pragma once

// Called once, from DllMain at process attach. Throws nothing.
void PrepareExceptionRuntime() noexcept;
