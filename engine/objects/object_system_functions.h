// The system functions the object layer serves: classes and objects, the
// outside objects, native calls, SQL, string search and the text forms.
#pragma once

// Puts their handlers in the named-function dispatch's table.
void install_object_system_functions();
