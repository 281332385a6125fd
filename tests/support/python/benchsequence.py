"""The numbers of benchmark data, as tests/support/BenchSequence.h makes them: a 64-bit linear
congruential generator in [0, 1), so that a script builds exactly the data of its benchmark."""


class Sequence:
    def __init__(self):
        self.state = 42

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % 2**64
        return (self.state >> 11) * 2.0**-53
