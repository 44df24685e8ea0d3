// The product's version numbers, the same for every program of it.
#pragma once

inline constexpr int PRODUCT_VERSION_MAJOR = 5;
inline constexpr int PRODUCT_VERSION_MINOR = 1;
inline constexpr int PRODUCT_VERSION_RELEASE = 0;

// The front end's own version number (7.0 written as 700).
inline constexpr int FRONT_END_VERSION = 700;
