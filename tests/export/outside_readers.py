#!/usr/bin/python3
"""Opens written files with readers this project did not write and draws them, for the tests.

Reads one JSON job a line on standard input and prints one JSON answer a line, in their order:
  {"kind": "cgm" | "emf" | "wmf", "in": F, "png": P, "width": W, "height": H,
   "box": [X0, Y0, X1, Y1]}
      the file imported by the office suite (libreoffice-impress: CGM is its presentation
      program's import, the metafiles its drawing program's) and saved as PDF (one process for
      all files), drawn by pdftoppm (poppler-utils) into a W x H picture P: the metafiles with
      the box of their ink fitted onto the box of ours ([X0, Y0, X1, Y1]), the CGM where the
      import puts it (see fit_cgm_page)
  {"kind": "swf", "in": F, "png": P, "width": W, "height": H, "scale": S}
      the movie parsed by python3-yaswfp; its shapes (twips times S a pixel) drawn as SVG paths
      by rsvg-convert; the answer tells the tags (the End tag not counted), shapes and shape
      records it found, and the tags it could not read
  {"kind": "picture", "in": F, "ref": R}
      the BMP, PNG or JPEG decoded by python3-pil and compared with the pixels of R (binary PPM)
  {"kind": "svg", "in": F, "png": P, "width": W, "height": H}
      the SVG drawn by rsvg-convert (librsvg2-bin) into a W x H picture P, its shape kept
  {"kind": "pdf", "in": F, "png": P, "scale": D}
      the PDF's first page drawn by pdftoppm at D dots an inch into P
  {"kind": "hpgl", "in": F, "png": P, "width": W, "height": H, "scale": S}
      the HP-GL/2 job drawn by hp2xx with its thinnest pen (0.1 mm) into a W x H picture P
      (with a pixel of margin), its page size ignored and S plotter units a pixel
Every answer has "ok" and, when a step failed, "error" naming the tool and what it said.
Pictures are drawn without smoothing (shape-rendering crispEdges), as the tests draw theirs.
"""
import concurrent.futures
import glob
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile


# Jobs drawn at once: no more than the cores this process may run on.
WORKERS = min(4, len(os.sched_getaffinity(0)))

PACKAGES = {"rsvg-convert": "librsvg2-bin", "pdftoppm": "poppler-utils", "hp2xx": "hp2xx",
            "soffice": "libreoffice-impress"}


def run_for_output(args, timeout=120):
    """What the command wrote on its standard output and an error, or None and the error."""
    try:
        p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    except FileNotFoundError:
        return None, f"{args[0]} is missing (Debian package {PACKAGES.get(args[0], args[0])})"
    except subprocess.TimeoutExpired:
        return None, f"{args[0]} did not end in {timeout} s"
    if p.returncode != 0:
        said = (p.stdout + p.stderr).decode(errors="replace")[-400:]
        return None, f"{args[0]} exit {p.returncode}: {said}"
    return p.stdout, None


def run(args, timeout=120):
    return run_for_output(args, timeout)[1]


# Smoothing would widen every one-pixel line by the ink threshold.
CRISP = ' shape-rendering="crispEdges" text-rendering="optimizeSpeed"'


def crisp(svg_path):
    """Sets CRISP on the root of a file written elsewhere; an error or None."""
    with open(svg_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    at = text.find("<svg")
    if at < 0:
        return "no <svg> element"
    text = text[:at + 4] + CRISP + text[at + 4:]
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(text)
    return None


def draw_svg(svg, job):
    """An SVG whose root has CRISP drawn into the job's picture; an error or None."""
    return run(["rsvg-convert", "-b", "white", "-w", str(job["width"]), "-h", str(job["height"]),
                "-o", job["png"], svg])


def svg_to_png(svg, job):
    return crisp(svg) or draw_svg(svg, job)


def swf_parser():
    """python3-yaswfp's parser, or None. It makes a new class for every record it reads, which is
    most of its time on the glyph outlines of a drawing's text; one class per record name reads
    the same records (its objects keep their attributes, their name and their class's name)."""
    try:
        import yaswfp.swfparser as swfparser
    except ImportError:
        return None
    if not hasattr(swfparser, "_kv_classes"):
        make, swfparser._kv_classes = swfparser._make_object, {}

        def make_object(name):
            klass = swfparser._kv_classes.get(name)
            if klass is None:
                klass = swfparser._kv_classes[name] = type(make(name))
            return klass()

        swfparser._make_object = make_object
    return swfparser


def swf_job(job):
    swfparser = swf_parser()
    if swfparser is None:
        return {"ok": False, "error": "python3-yaswfp is missing (Debian package python3-yaswfp)"}
    try:
        with open(job["in"], "rb") as f:
            movie = swfparser.SWFParser(f)
    except Exception as error:
        return {"ok": False, "error": f"python3-yaswfp: {type(error).__name__}: {error}"[:400]}
    scale = job["scale"]
    paths = []
    tags = shapes = records = failing = 0
    for tag in movie.tags:
        tags += 1
        if type(tag).__name__ == "FailingObject":
            failing += 1  # a tag it could not read within its length
            continue
        if tag.name not in ("DefineShape", "DefineShape2", "DefineShape3"):
            continue
        shapes += 1
        styles = tag.Shapes
        fills = [s.Color for s in styles.FillStyles.FillStyles]
        lines = [s.Color for s in styles.LineStyles.LineStyles]
        x = y = 0
        fill0 = fill1 = line = 0
        figure = []  # points of the edges since the last style change or move
        area = {}  # fill: the figures of the run of one style, filled as one area (odd-even)

        def close():
            if len(figure) < 2:
                return
            d = "M" + " L".join(f"{px * scale:.3f},{py * scale:.3f}" for px, py in figure)
            for index in {fill0, fill1} - {0}:
                if index <= len(fills):
                    area.setdefault(tuple(fills[index - 1][:3]), []).append(d + "Z")
            if line and line <= len(lines):
                c = lines[line - 1]
                paths.append(f'<path fill="none" stroke="rgb({c[0]},{c[1]},{c[2]})" '
                             f'stroke-width="1" d="{d}"/>')

        def end_run():
            for c, ds in area.items():
                paths.append(f'<path fill="rgb({c[0]},{c[1]},{c[2]})" fill-rule="evenodd" '
                             f'stroke="none" d="{" ".join(ds)}"/>')
            area.clear()

        for r in styles.ShapeRecords:
            records += 1
            if r.name == "StyleChangeRecord":
                close()
                if r.StateNewStyles or r.StateLineStyle or r.StateFillStyle0 or r.StateFillStyle1:
                    end_run()
                if r.StateMoveTo:
                    x, y = r.MoveDeltaX, r.MoveDeltaY
                if r.StateNewStyles:
                    fills = [s.Color for s in r.FillStyles.FillStyles]
                    lines = [s.Color for s in r.LineStyles.LineStyles]
                if r.StateFillStyle0:
                    fill0 = r.FillStyle0
                if r.StateFillStyle1:
                    fill1 = r.FillStyle1
                if r.StateLineStyle:
                    line = r.LineStyle
                figure = [(x, y)]
            elif r.name == "StraightEdgeRecord":
                if not figure:
                    figure = [(x, y)]
                x += getattr(r, "DeltaX", 0) or 0
                y += getattr(r, "DeltaY", 0) or 0
                figure.append((x, y))
            else:
                return {"ok": False, "error": f"python3-yaswfp: a {r.name} in a shape"}
        close()
        end_run()
    svg = job["png"] + ".svg"
    with open(svg, "w", encoding="utf-8") as f:
        f.write(f'<svg{CRISP} xmlns="http://www.w3.org/2000/svg" width="{job["width"]}" '
                f'height="{job["height"]}"><g transform="translate(0.5 0.5)">' + "".join(paths) +
                "</g></svg>")
    error = draw_svg(svg, job)
    return {"ok": error is None, "error": error, "tags": tags, "shapes": shapes,
            "records": records, "failing": failing}


def svg_job(job):
    error = svg_to_png(job["in"], job)
    return {"ok": error is None, "error": error}


def pdf_job(job):
    error = draw_page(job["in"], job["png"][:-4], f"{job['scale']:g}")
    return {"ok": error is None, "error": error}


def hpgl_job(job):
    def mm(pixels):  # at 75 dots an inch
        return f"{pixels / 75 * 25.4:.3f}"
    w, h, s = job["width"], job["height"], job["scale"]
    error = run(["hp2xx", "-q", "-N", "-m", "png", "-p", "1", "-d", "75", "-w", mm(w), "-h", mm(h),
                 "-x", "0", "-X", f"{w * s:g}", "-y", "0", "-Y", f"{h * s:g}", "-f", job["png"],
                 job["in"]])
    return {"ok": error is None, "error": error}


def picture_job(job):
    try:
        from PIL import Image, ImageChops, ImageStat
    except ImportError:
        return {"ok": False, "error": "python3-pil is missing (Debian package python3-pil)"}
    try:
        with Image.open(job["in"]) as image:
            image.load()
            got = image.convert("RGB")
            answer = {"format": image.format, "width": image.width, "height": image.height}
        with Image.open(job["ref"]) as ref:
            ref = ref.convert("RGB")
    except Exception as error:
        return {"ok": False, "error": f"python3-pil: {type(error).__name__}: {error}"[:400]}
    if got.size != ref.size:
        answer.update(ok=True, max=255, mean=255.0)
        return answer
    diff = ImageChops.difference(got, ref)
    # Ink as the tests take it (a channel below 215), pixel for pixel: the share of the ink of
    # either picture that both have.
    def ink(image):
        return image.point(lambda v: 255 if v < 215 else 0).convert("L").point(
            lambda v: 255 if v else 0).convert("1")
    a, b = ink(got), ink(ref)
    both = ImageChops.logical_and(a, b).histogram()[-1]
    either = ImageChops.logical_or(a, b).histogram()[-1]
    answer.update(ok=True, max=max(hi for _, hi in diff.getextrema()),
                  mean=sum(ImageStat.Stat(diff).mean) / 3,
                  ink_iou=both / either if either else 1.0)
    return answer


def ink_box(image):
    """The box of what is not white (a channel below 215, as the tests take ink)."""
    from PIL import Image
    grey = image.convert("RGB").point(lambda v: 255 if v < 215 else 0).convert("L")
    return grey.getbbox()


PAGE_OPTIONS = ["-singlefile", "-aa", "no", "-aaVector", "no"]


def draw_page(pdf, out, dpi):
    """The PDF's page drawn into OUT.png at DPI (a text) dots an inch, without smoothing; an
    error or None."""
    return run(["pdftoppm", "-png", "-r", dpi] + PAGE_OPTIONS + [pdf, out])


def page_picture(pdf, dpi):
    """The PDF's page drawn as draw_page draws it, as a picture, and an error or None. It comes
    through a pipe uncoded: coding a large, mostly white page as PNG took longer than drawing it."""
    from PIL import Image
    ppm, error = run_for_output(["pdftoppm", "-r", dpi] + PAGE_OPTIONS + [pdf])
    if error:
        return None, error
    return Image.open(io.BytesIO(ppm)), None


def fit_page(pdf, job):
    """The office program places the picture on a slide of its own size by its own rules: the
    page is drawn so that the box of its ink is about as large as ours ("box"), then cut to that
    box and set on a white picture of the frame where our ink is."""
    try:
        from PIL import Image
    except ImportError:
        return {"ok": False, "error": "python3-pil is missing (Debian package python3-pil)"}
    x0, y0, x1, y1 = job["box"]
    if x1 <= x0 or y1 <= y0:
        return {"ok": False, "error": "our picture has no ink"}
    # A first look at 36 dots an inch finds where the ink lies on the page.
    first, e = page_picture(pdf, "36")
    if e:
        return {"ok": False, "error": e}
    with first:
        box = ink_box(first)
    if not box:
        return {"ok": False, "error": "the office program drew nothing"}
    scale = max((x1 - x0) / max(box[2] - box[0], 1), (y1 - y0) / max(box[3] - box[1], 1))
    page, e = page_picture(pdf, f"{36 * scale * 1.05:.2f}")
    if e:
        return {"ok": False, "error": e}
    with page:
        box = ink_box(page)
        if not box:
            return {"ok": False, "error": "the office program drew nothing"}
        ink = page.convert("RGB").crop(box).resize((x1 - x0, y1 - y0), Image.BOX)
    out = Image.new("RGB", (job["width"], job["height"]), "white")
    out.paste(ink, (x0, y0))
    out.save(job["png"])
    return {"ok": True, "page_box": list(box)}


def fit_cgm_page(pdf, job):
    """The presentation program's CGM import scales the picture, keeping its shape, into 28 by
    21 cm from the top left corner of its slide and cuts it at the slide's edges (a slide of
    28 by 15.75 cm loses the bottom of a picture taller than 16 by 9). The slide is drawn so
    that the picture is W x H pixels; "rows" tells how many of its rows the slide shows."""
    try:
        from PIL import Image
    except ImportError:
        return {"ok": False, "error": "python3-pil is missing (Debian package python3-pil)"}
    info = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE, text=True).stdout
    size = [line.split()[2:5:2] for line in info.splitlines() if line.startswith("Page size:")]
    if not size:
        return {"ok": False, "error": "pdfinfo found no page size"}
    page_w, page_h = float(size[0][0]), float(size[0][1])
    width, height = job["width"], job["height"]
    points = min(28 / 2.54 * 72 / width, 21 / 2.54 * 72 / height)  # a pixel of ours
    page, e = page_picture(pdf, f"{72 / points:.4f}")
    if e:
        return {"ok": False, "error": e}
    with page:
        rows = min(height, int(page_h / points))
        cols = min(width, int(page_w / points))
        out = Image.new("RGB", (width, height), "white")
        out.paste(page.convert("RGB").crop((0, 0, cols, rows)), (0, 0))
    out.save(job["png"])
    return {"ok": True, "rows": rows, "cols": cols}


def office_jobs(jobs):
    """One office process converts every file; then each PDF page is drawn in its frame."""
    answers = {}
    if not shutil.which("soffice"):
        return {id(j): {"ok": False, "error": "soffice is missing (Debian package libreoffice-impress)"} for j in jobs}
    work = tempfile.mkdtemp(prefix="office_", dir=os.path.dirname(jobs[0]["png"]))
    profile = "file://" + os.path.join(work, "profile")
    names = {}
    for n, j in enumerate(jobs):
        # Names of their own, so that no two inputs share an output name.
        link = os.path.join(work, f"f{n}.{j['kind']}")
        shutil.copyfile(j["in"], link)
        names[id(j)] = os.path.join(work, f"f{n}.pdf")
    error = run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--norestore",
                 "--convert-to", "pdf", "--outdir", work] + sorted(glob.glob(work + "/f*.*")),
                timeout=900)

    def page(j):
        pdf = names[id(j)]
        if not os.path.exists(pdf):
            return {"ok": False, "error": error or "soffice wrote no PDF"}
        return fit_cgm_page(pdf, j) if j["kind"] == "cgm" else fit_page(pdf, j)

    with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
        for j, a in zip(jobs, pool.map(page, jobs)):
            answers[id(j)] = a
    shutil.rmtree(os.path.join(work, "profile"), ignore_errors=True)
    return answers


def main():
    jobs = [json.loads(line) for line in sys.stdin if line.strip()]
    answers = {}
    office = [j for j in jobs if j["kind"] in ("cgm", "emf", "wmf")]
    if office:
        answers.update(office_jobs(office))
    handlers = {"swf": swf_job, "picture": picture_job, "svg": svg_job, "pdf": pdf_job,
                "hpgl": hpgl_job}
    rest = [j for j in jobs if j["kind"] not in ("cgm", "emf", "wmf")]
    with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
        for j, a in zip(rest, pool.map(lambda j: handlers[j["kind"]](j), rest)):
            answers[id(j)] = a
    for j in jobs:
        print(json.dumps(answers[id(j)]), flush=True)


if __name__ == "__main__":
    main()
