#pragma once

// Everything is built with hidden visibility; what the loadable module offers its hosts is
// marked with this.
#define KIV_EXPORT __attribute__((visibility("default")))
