#pragma once

#include <QtGlobal>

// A person's ID exactly as stored. New people get 16-bit IDs, but a file written by another
// program may hold any integer, and a wrapped ID would show or delete somebody else.
using ContactId = qint64;
