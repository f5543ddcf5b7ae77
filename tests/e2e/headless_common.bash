# Kept for scripts written against the old name: the harness with the sample board.
source "$(dirname "${BASH_SOURCE[0]}")/harness.bash" "$@"
use_sample_board
