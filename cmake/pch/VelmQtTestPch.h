// Precompiled for the test binaries with Qt.
#pragma once
#include "VelmQtPch.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
