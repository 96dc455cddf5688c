// Basic types of the support kit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include <Errors.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

// Every failure is a negative value; B_OK is the only success code.
typedef int32 status_t;
// Microseconds.
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef int32 team_id;
typedef int32 thread_id;
