"""Side-by-side pictures of the corpus drawings: pictor render (newer entities read) and
ezdxf's drawing add-on with matplotlib over the same window, for looking at both.

    /usr/bin/python3 bench/viewer/compare_ezdxf.py PICTOR CORPUS_DXF_DIR OUT_DIR

Writes NAME.pictor.png, NAME.ezdxf.png and NAME.side.png (both side by side) per text DXF.
Attributes are drawn (--attributes), as ezdxf draws them."""
import json
import os
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import ezdxf  # noqa: E402
from PIL import Image  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402

W, H = 800, 600
pictor, corpus, out = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(out, exist_ok=True)


def window_of(path):
    info = subprocess.run([pictor, "info", path, "--json"], capture_output=True, text=True)
    if info.returncode != 0:
        return None
    e = json.loads(info.stdout)["extents"]
    l, b, r, t = e["left"], e["bottom"], e["right"], e["top"]
    if None in (l, b, r, t) or r <= l or t <= b:
        return None
    # The window fitted to the picture's aspect, centred.
    w, h = r - l, t - b
    if w / h > W / H:
        h2 = w * H / W
        b, t = b - (h2 - h) / 2, t + (h2 - h) / 2
    else:
        w2 = h * W / H
        l, r = l - (w2 - w) / 2, r + (w2 - w) / 2
    return l, b, r, t


for name in sorted(os.listdir(corpus)):
    if not name.endswith(".dxf"):
        continue
    path = os.path.join(corpus, name)
    with open(path, "rb") as f:
        if f.read(22).startswith(b"AutoCAD Binary DXF"):
            continue
    stem = os.path.join(out, name[:-4])
    win = window_of(path)
    if win is None:
        print(f"{name}: no extents")
        continue
    l, b, r, t = win
    subprocess.run([pictor, "render", path, "-o", stem + ".pictor.png", "--size", f"{W}x{H}",
                    "--window", f"{l},{b},{r},{t}", "--back-color", "FFFFFF", "--attributes"], capture_output=True)
    try:
        doc = ezdxf.readfile(path)
        fig = plt.figure(figsize=(W / 100, H / 100), dpi=100)
        ax = fig.add_axes([0, 0, 1, 1])
        ctx = RenderContext(doc)
        # A white background (colour 7 then draws black), as pictor draws.
        props = LayoutProperties.from_layout(doc.modelspace())
        props.set_colors("#ffffff")
        Frontend(ctx, MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=False,
                                                         layout_properties=props)
        ax.set_xlim(l, r)
        ax.set_ylim(b, t)
        ax.set_aspect("auto")
        ax.axis("off")
        fig.patch.set_facecolor("white")
        ax.set_facecolor("white")
        fig.savefig(stem + ".ezdxf.png", dpi=100, facecolor="white")
        plt.close(fig)
    except Exception as exc:  # a drawing ezdxf cannot read or draw
        print(f"{name}: ezdxf: {exc}")
        continue
    a, z = Image.open(stem + ".pictor.png").convert("RGB"), Image.open(stem + ".ezdxf.png").convert("RGB")
    side = Image.new("RGB", (a.width + z.width + 4, max(a.height, z.height)), (255, 0, 255))
    side.paste(a, (0, 0))
    side.paste(z, (a.width + 4, 0))
    side.save(stem + ".side.png")
    print(f"{name}: done")
