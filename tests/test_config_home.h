// The preference folder every test program gets (test_config_home.cpp).
#pragma once

// Removes the folder now, for a program that ends without running the
// destructors of its statics (through _exit).
void remove_test_config_home();
