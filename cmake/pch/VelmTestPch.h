// Precompiled for the test binaries without Qt.
#pragma once
#include "VelmStdPch.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
