// The reference pictures of the first page (PNG resources of the test), made once by the test
// itself and checked by eye.
#pragma once

#define IDR_PAGE1_EN 501
#define IDR_PAGE1_KO 502
