#!/usr/bin/python3
"""Writes dangling_links.dxf, an R2000 drawing (made with python3-ezdxf, then edited) whose links
name objects the file holds and objects it does not:
- a LEADER with an arrowhead (the view draws the arrow as an insert of an arrow block that it makes
  itself, which no record holds);
- in the paper layout, a VIEWPORT whose frozen layers are the layer FROZEN and a handle of no object
  (FFF1), clipped by a handle of no object (FFF2), and a VIEWPORT clipped by a closed LWPOLYLINE of
  the layout."""
import os

import ezdxf

doc = ezdxf.new("R2000", setup=False)
doc.layers.add("FROZEN")
msp = doc.modelspace()
msp.add_line((0, 0), (10, 10), dxfattribs={"layer": "FROZEN"})
msp.add_line((0, 10), (10, 0))
msp.add_leader([(20, 20), (12, 12)])
paper = doc.layout("Layout1")
frozen = paper.add_viewport(center=(60, 100), size=(80, 80), view_center_point=(5, 5),
                            view_height=20)
frozen.frozen_layers = ["FROZEN"]
frozen.dxf.clipping_boundary_handle = "FFF2"
frozen.dxf.flags |= 0x10000
clipped = paper.add_viewport(center=(160, 100), size=(80, 80), view_center_point=(5, 5),
                             view_height=20)
clip = paper.add_lwpolyline([(125, 65), (195, 65), (195, 135), (125, 135)], close=True)
clipped.dxf.clipping_boundary_handle = clip.dxf.handle
clipped.dxf.flags |= 0x10000
here = os.path.dirname(os.path.abspath(__file__))
target = os.path.join(here, "dangling_links.dxf")
doc.saveas(target)
layer = doc.layers.get("FROZEN").dxf.handle
with open(target, encoding="ascii") as f:
    text = f.read()
# The writer of the file gives the frozen layers as 331; a handle of no layer follows.
edited = text.replace(f"331\n{layer}\n", f"331\n{layer}\n331\nFFF1\n", 1)
assert edited != text
with open(target, "w", encoding="ascii", newline="\r\n") as f:
    f.write(edited)
print(f"frozen viewport {frozen.dxf.handle}, layer FROZEN {layer}, clipped viewport "
      f"{clipped.dxf.handle}, clip {clip.dxf.handle}")
