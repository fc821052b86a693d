#pragma once

#if defined(LOREVANE_APP_BUILD)
#define LOREVANE_APP_EXPORT __attribute__((visibility("default")))
#else
#define LOREVANE_APP_EXPORT
#endif
