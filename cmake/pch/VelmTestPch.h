// Precompiled for the test binaries without Qt: the standard set, the file and stream headers the
// tests read most, and GoogleTest.
#pragma once
#include "VelmStdPch.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
