"""fluid2d-replay's exports read back by real readers: every VTK file by
VTK's own legacy reader (python3-vtk9), the series file as XML, the CSV
table by numpy; each gives the dump's values exactly. A file that cannot be
written ends the run with status 2, the file and the reason named, and
leaves no part of a file behind.

    python3 export_test.py REPLAY WORKDIR"""
import pathlib
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

replay, work = sys.argv[1], pathlib.Path(sys.argv[2])
shutil.rmtree(work, ignore_errors=True)
(work / "vtk").mkdir(parents=True)

FRAMES = 7
script = ["block 300 500 20 12 6", "pointer 420 560", "hold left",
          f"export vtk {work / 'vtk'} 2", f"export csv {work / 'table.csv'} 3"]
for _ in range(FRAMES):
    script += ["frames 1", "dump"]
script += ["export off", "frames 1"]
(work / "export.rp").write_text("\n".join(script) + "\n")
run = subprocess.run([replay, str(work / "export.rp")], capture_output=True, text=True)
assert run.returncode == 0 and run.stderr == "", (run.returncode, run.stderr)

# The dumps, one a frame: ID, twelve fields, neighbour count.
lines = run.stdout.splitlines()
n = len(lines) // FRAMES
assert n == 240 and len(lines) == n * FRAMES
dumps = []
for k in range(FRAMES):
    rows = [line.split() for line in lines[k * n:(k + 1) * n]]
    dumps.append({
        "id": np.array([int(r[0]) for r in rows], dtype=np.int32),
        "f": np.array([[float.fromhex(v) for v in r[1:13]] for r in rows], dtype=np.float32),
        "neighbours": np.array([int(r[13]) for r in rows], dtype=np.int32),
    })

def same(a, b):
    return np.asarray(a).tobytes() == np.ascontiguousarray(b).tobytes()

# Every second frame as VTK, and nothing else in the folder.
written = sorted(p.name for p in (work / "vtk").iterdir())
want = [f"frame_{k:06d}.vtk" for k in range(2, FRAMES + 1, 2)] + ["frames.pvd"]
assert written == sorted(want), written
for frame in range(2, FRAMES + 1, 2):
    d = dumps[frame - 1]
    reader = vtk.vtkPolyDataReader()
    reader.SetFileName(str(work / "vtk" / f"frame_{frame:06d}.vtk"))
    reader.ReadAllScalarsOn()  # as ParaView reads them; VTK's default is the first alone
    reader.ReadAllVectorsOn()
    reader.Update()
    poly = reader.GetOutput()
    assert poly.GetNumberOfPoints() == n and poly.GetNumberOfVerts() == n, frame
    points = vtk_to_numpy(poly.GetPoints().GetData())
    assert points.dtype == np.float32 and same(points[:, :2], d["f"][:, 0:2]) and not points[:, 2].any(), frame
    data = poly.GetPointData()
    velocity = vtk_to_numpy(data.GetArray("velocity"))
    assert same(velocity[:, :2], d["f"][:, 4:6]) and not velocity[:, 2].any(), frame
    for name, column in [("density", 8), ("near_density", 9), ("pressure", 10), ("near_pressure", 11)]:
        assert same(vtk_to_numpy(data.GetArray(name)), d["f"][:, column]), (frame, name)
    assert same(vtk_to_numpy(data.GetArray("neighbours")), d["neighbours"]), frame
    assert same(vtk_to_numpy(data.GetArray("id")), d["id"]), frame

# The series: each file with its frame as the time.
series = ET.parse(work / "vtk" / "frames.pvd").getroot()
assert series.get("type") == "Collection"
entries = [(int(e.get("timestep")), e.get("file")) for e in series.iter("DataSet")]
assert entries == [(k, f"frame_{k:06d}.vtk") for k in range(2, FRAMES + 1, 2)], entries

# Every third frame as rows of the table.
table = np.genfromtxt(work / "table.csv", delimiter=",", names=True, dtype=None, encoding="ascii")
assert list(table.dtype.names) == ["frame", "id", "x", "y", "vx", "vy", "density", "near_density",
                                   "pressure", "near_pressure", "neighbours"]
frames = list(range(3, FRAMES + 1, 3))
assert sorted(set(table["frame"].tolist())) == frames and len(table) == n * len(frames)
for frame in frames:
    rows, d = table[table["frame"] == frame], dumps[frame - 1]
    assert same(rows["id"].astype(np.int32), d["id"]) and same(rows["neighbours"].astype(np.int32), d["neighbours"])
    for name, column in [("x", 0), ("y", 1), ("vx", 4), ("vy", 5), ("density", 8), ("near_density", 9),
                         ("pressure", 10), ("near_pressure", 11)]:
        assert same(rows[name].astype(np.float32), d["f"][:, column]), (frame, name)

# A frame's file that cannot go to its place (a folder stands there): status
# 2, the file and the reason named, no file of the export's left behind.
bad = work / "bad"
(bad / "frame_000001.vtk").mkdir(parents=True)
(work / "bad.rp").write_text(f"block 100 100 2 2 6\nexport vtk {bad}\nframes 3\n")
run = subprocess.run([replay, str(work / "bad.rp")], capture_output=True, text=True)
assert run.returncode == 2, run.returncode
assert f"line 3: cannot write {bad}/frame_000001.vtk: Is a directory" in run.stderr, run.stderr
assert sorted(p.name for p in bad.iterdir()) == ["frame_000001.vtk"], list(bad.iterdir())
print(f"ok: {len(want) - 1} VTK files, the series and {len(frames)} frames of the table give the dumps' values")
