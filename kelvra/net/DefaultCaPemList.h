// The certification authorities that https transfers trust when no other list is set,
// compiled in from the PEM file named at configure time (KELVRA_CA_PEM_FILE).
#pragma once

namespace ks::net {

// PEM texts, one certificate each, ended by a null.
extern const char* const DefaultCaPemList[];

}  // namespace ks::net
