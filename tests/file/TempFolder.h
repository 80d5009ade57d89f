// The scratch folder now lives with the shared test support.
#pragma once
#include "support/TempFolder.h"
