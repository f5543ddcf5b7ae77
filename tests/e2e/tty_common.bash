# Kept for scripts written against the old name: the harness.
source "$(dirname "${BASH_SOURCE[0]}")/harness.bash" "$@"
