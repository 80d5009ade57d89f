# Sourced by the scripts: the dependency cache, and HOME, which a bare CI
# environment may lack (taken from the user database then).
export HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${KELVRA_CACHE:-$HOME/.cache/kelvra-deps}
