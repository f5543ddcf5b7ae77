#!/usr/bin/env python3
"""Writes a large board for the benchmark: RODEDEZU.DAT and DATA/ALLUSERS.DAT.

The board directory is meant to be drive C (ZONEFIX_DRIVE_C=<board>): the configuration
names the data directory C:\\DATA\\. About half of the user records hold a phone number that
moves from 714 to 909; the rest hold numbers that stay. The list of moving exchanges is
written beside the data as moved_exchanges.txt for the bare I/O loop.
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import user_file  # noqa: E402

MOVED_EXCHANGES = (
    "242 243 244 245 246 247 272 273 274 275 276 277 278 279 335 336 337 338 343 350 "
    "351 352 353 354 355 356 357 358 359 360 369 370 371 381 382 383 384 386 387 391 "
    "392 393 394 395 396 397 398 399 421 422 423 424 425 431 460 461 462 463 464 465 "
    "466 467 469 483 485 487 584 585 590 591 592 593 594 595 596 597 598 599 602 620 "
    "621 622 623 624 625 626 627 628 629 652 653 654 655 656 657 658 659 672 674 676 "
    "677 678 679 681 682 683 684 685 686 687 688 689 694 695 697 698 699 710 734 735 "
    "736 737 763 765 766 767 769 780 781 782 783 784 785 787 788 789 790 791 792 793 "
    "794 795 797 798 820 822 823 824 825 829 845 849 860 861 862 864 865 866 867 868 "
    "869 872 873 874 875 876 877 878 880 881 882 883 884 885 886 887 888 889 899 920 "
    "922 923 924 925 926 927 928 929 930 931 940 941 942 943 944 945 946 947 948 949 "
    "980 981 982 983 984 985 986 987 988 989"
).split()

FIRST = ["ANNA", "BERT", "CARLA", "DIETER", "EDNA", "FRANK", "GRETA", "HANS", "IRMA", "JOE"]
LAST = ["MILLER", "GARCIA", "NGUYEN", "SMITH", "KOWALSKI", "M\x81LLER", "O'BRIEN", "LEE"]
CITIES = ["RIVERSIDE, CA", "SAN BERNARDINO, CA", "ONTARIO, CA", "ANAHEIM, CA", "IRVINE, CA"]


def phone(rng: random.Random, moving: bool) -> bytes:
    """A phone number in the form AAA-EEE-NNNN that moves or stays as asked."""
    if moving:
        exchange = rng.choice(MOVED_EXCHANGES)
        area = "714"
    else:
        area = rng.choice(["909", "213", "714"])
        exchange = rng.choice(["248", "555", "201"]) if area == "714" else rng.choice(MOVED_EXCHANGES)
    return f"{area}-{exchange}-{rng.randrange(10000):04d}".encode()


def user_record(rng: random.Random, length: int, moving: bool) -> bytes:
    """One user record of `length` bytes; `moving` puts a moving number in one phone."""
    name = f"{rng.choice(FIRST)} {rng.choice(LAST)}".encode("latin-1")
    city = rng.choice(CITIES).encode()
    voice_moves = moving and rng.random() < 0.6
    data_moves = moving and (not voice_moves or rng.random() < 0.3)
    background = rng.randbytes(length)
    voice = phone(rng, voice_moves)
    data = phone(rng, data_moves)
    return user_file.user_record(length, 0, name, city, voice, data, background)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("board", help="directory to create the board in")
    parser.add_argument("--records", type=int, default=65535)
    parser.add_argument("--length", type=int, default=1024)
    parser.add_argument("--seed", type=int, default=714909)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    data_dir = os.path.join(args.board, "DATA")
    os.makedirs(data_dir, exist_ok=True)

    with open(os.path.join(args.board, "RODEDEZU.DAT"), "wb") as f:
        f.write(user_file.config(b"BENCHMARK BOARD", b"C:\\DATA\\", background=b" "))

    with open(os.path.join(data_dir, "ALLUSERS.DAT"), "wb") as f:
        f.write(user_file.header(args.length))
        for _ in range(args.records):
            f.write(user_record(rng, args.length, rng.random() < 0.5))

    with open(os.path.join(args.board, "moved_exchanges.txt"), "w") as f:
        f.write("\n".join(MOVED_EXCHANGES) + "\n")


if __name__ == "__main__":
    main()
