"""Picture: an RGB capture (rows top to bottom) held as a numpy array, and the comparisons the
tests make on it. Files are read and written with Pillow."""

import numpy
from PIL import Image


class Picture:
    def __init__(self, rgb):
        self.rgb = numpy.asarray(rgb, dtype=numpy.uint8)
        if self.rgb.ndim != 3 or self.rgb.shape[2] != 3:
            raise ValueError(f"not an RGB array: shape {self.rgb.shape}")

    @property
    def width(self):
        return self.rgb.shape[1]

    @property
    def height(self):
        return self.rgb.shape[0]

    def pixel(self, x, y):
        return tuple(int(c) for c in self.rgb[y, x])

    def mean_abs_difference(self, other):
        """Mean over every channel of every pixel of |self - other|."""
        if self.rgb.shape != other.rgb.shape:
            raise ValueError(f"picture sizes differ: {self.rgb.shape} and {other.rgb.shape}")
        return float(numpy.abs(self.rgb.astype(numpy.int16) - other.rgb.astype(numpy.int16)).mean())

    def share_within(self, other, levels):
        """Share of the pixels whose channels all lie within levels of other's."""
        if self.rgb.shape != other.rgb.shape:
            raise ValueError(f"picture sizes differ: {self.rgb.shape} and {other.rgb.shape}")
        worst = numpy.abs(self.rgb.astype(numpy.int16) - other.rgb.astype(numpy.int16)).max(axis=2)
        return float((worst <= levels).mean())

    def max_abs_difference(self, other):
        return int(numpy.abs(self.rgb.astype(numpy.int16) - other.rgb.astype(numpy.int16)).max())

    def lit_fraction(self, x0, x1, y0, y1, threshold=8):
        """Share of the pixels in [x0, x1) x [y0, y1) with a channel above threshold."""
        return float((self.rgb[y0:y1, x0:x1].max(axis=2) > threshold).mean())

    def colours(self, x0, x1, xstep, y0, y1, ystep):
        """The set of distinct colours on a grid of sample points."""
        block = self.rgb[y0:y1:ystep, x0:x1:xstep].reshape(-1, 3)
        return {tuple(int(c) for c in p) for p in block}

    def downscaled(self, cols, rows):
        """Block averages: a small picture that Mesa's rasterisation differences barely move."""
        bw, bh = self.width // cols, self.height // rows
        blocks = self.rgb[:rows * bh, :cols * bw].astype(numpy.float64)
        means = blocks.reshape(rows, bh, cols, bw, 3).mean(axis=(1, 3))
        return Picture(numpy.round(means).astype(numpy.uint8))

    def summary(self):
        """One line for a failure's report, where the saved file may be out of reach."""
        flat = self.rgb.reshape(-1, 3)
        distinct = len(numpy.unique(flat, axis=0))
        if distinct == 1:
            return f"{self.width}x{self.height}, all one colour {self.pixel(0, 0)}"
        return (f"{self.width}x{self.height}, {distinct} colours, mean level "
                f"{float(flat.mean()):.2f}")

    def save_png(self, path):
        # Pillow writes no time stamp: the same picture gives the same file.
        Image.fromarray(self.rgb, "RGB").save(path, format="PNG")

    @staticmethod
    def load(path):
        with Image.open(path) as image:
            return Picture(numpy.array(image.convert("RGB")))
