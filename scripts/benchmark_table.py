#!/usr/bin/env python3
"""Prints the table of every project path against its baseline from the results of run-benchmarks.sh.

Usage: benchmark_table.py RESULTS_DIR [FILTER]

FILTER is the Google Benchmark filter the programs ran with: pairs of which neither side matches it are
left out of the table instead of showing as not run.
RESULTS_DIR holds one Google Benchmark JSON file per program (<program>.json, written with repetitions)
and loads.txt (one line per program: name, 1-minute load average before and after its run). Ratios are
of medians over the repetitions: real time, and CPU time where the work runs on the benchmark's own
thread. Counters that both sides must agree on (the same work) are compared. Exits with 1 when a
benchmark failed or a pair did not do the same work.
"""

import json
import os
import re
import statistics
import sys

# area, program, project path, baseline, CPU time comparable, target ratio, counters that must agree
PAIRS = [
    ("event dispatch, 10 listeners", "kiv_core_bench", "BM_EventDispatch/10", "BM_PlainFunctionCalls/10",
     True, 2.0, []),
    ("event dispatch, 100 listeners", "kiv_core_bench", "BM_EventDispatch/100", "BM_PlainFunctionCalls/100",
     True, 2.0, []),
    ("event dispatch, 1000 listeners", "kiv_core_bench", "BM_EventDispatch/1000",
     "BM_PlainFunctionCalls/1000", True, 2.0, []),
    ("level reading, 5 MB", "kiv_world_bench", "BM_LevelLoaderLoadLevelFile", "BM_RapidJsonParseInSitu",
     True, 1.5, ["actors"]),
    ("culling, 100k boxes", "kiv_world_bench", "BM_OctreeCulledActors100kBoxes",
     "BM_IntersectsFrustum100kBoxes", True, None, ["visible"]),
    ("physics, 1000 boxes x 600 steps", "kiv_physics_bench", "BM_BoxesThroughPhysicsInterface",
     "BM_BoxesPlainBullet", True, 1.1, ["on_floor", "mean_height"]),
    ("GPU layer record + replay, 10k draws", "kiv_gpu_bench", "BM_LayerRecordAndReplay", "BM_RawGl", False,
     1.5, ["covered", "checksum"]),
    ("command lists, 1000 draws", "kiv_render_bench", "BM_GraphicsCommandList", "BM_RawDeferredContext",
     True, 1.5, []),
    ("frame: render queues + recording, 2000 items", "kiv_render_bench", "BM_RecordFrame",
     "BM_RecordSameCommandsRaw", True, 1.5, ["commands"]),
    ("particles, 100k simulated + uploaded", "kiv_render_bench", "BM_ParticleEmitterUpdateAndUpload",
     "BM_PlainParticleLoop", True, 1.5, ["live"]),
    # Like for like: assimp doing what the importer does after reading (triangles, tangents, welding, four
    # influences). Assimp's bare read does none of it; it is the floor under our layer, shown without a
    # target.
    ("FBX mesh, realistic, same processing", "kiv_assets_bench", "ImportMesh/Realistic",
     "AssimpReadMesh/RealisticProcessed", True, 1.5, []),
    ("FBX mesh, realistic, over assimp's bare read", "kiv_assets_bench", "ImportMesh/Realistic",
     "AssimpReadMesh/Realistic", True, None, []),
    ("FBX mesh, small, same processing", "kiv_assets_bench", "ImportMesh/Small", "AssimpReadMesh/SmallProcessed",
     True, None, []),
    ("FBX mesh, small, over assimp's bare read", "kiv_assets_bench", "ImportMesh/Small", "AssimpReadMesh/Small",
     True, None, []),
    ("FBX clip, realistic", "kiv_assets_bench", "ImportAnimation/Realistic", "AssimpReadClip/Realistic", True,
     None, []),
    ("FBX clip, small", "kiv_assets_bench", "ImportAnimation/Small", "AssimpReadClip/Small", True, None, []),
    ("animation, 100 characters x 64 joints", "kiv_assets_bench", "SampleAndCompose", "SampleAndComposeByIndex",
     True, None, []),
    ("animators, 100 characters, two layers", "kiv_assets_bench", "Animators/transitions:0",
     "SamplingAlone/transitions:0", True, 1.5, []),
    ("animators, 100 characters, two layers, cross-fades", "kiv_assets_bench", "Animators/transitions:1",
     "SamplingAlone/transitions:1", True, 1.5, []),
    ("mesh library look-up, cached", "kiv_assets_bench", "GetMeshCached", "PlainHashMapLookup", True, None, []),
    ("audio frame, 500 one-shots/s", "kiv_audio_bench", "BM_AudioFrame_OpenAL", "BM_AudioFrame_RawOpenAL",
     True, None, ["one-shots", "live", "audible"]),
    ("script chain, 1000 adds", "kiv_script_bench", "BM_GraphChainOfAdds", "BM_PlainLoopOfAdds", True, None,
     []),
    ("players, 100 running x 600 frames", "kiv_player_bench", "BM_PlayersRunning", "BM_BareCapsulesRunning", True,
     1.5, ["standing"]),
    ("vector normalise", "kiv_core_bench", "BM_Normalize", "BM_NormalizeExactSqrt", True, None, []),
    ("behaviour trees, 50 attacking enemies x 600 ticks", "kiv_ai_bench", "BM_AttackingTreeTick",
     "BM_AttackingPlainFunction", True, None, ["decisions"]),
]

# Pairs measured side by side in one benchmark, which steps both sides in turn and reports each side's
# total time as counters (project_real_ms, baseline_real_ms, project_cpu_ms, baseline_cpu_ms): load that
# comes and goes falls on both sides alike. Ratios are medians of the repetitions' ratios.
# area, program, benchmark, target ratio, (project counter, baseline counter) pairs that must agree
SIDE_BY_SIDE = [
    ("physics, 1000 boxes x 600 steps, side by side", "kiv_physics_bench", "BM_BoxesSideBySide", 1.1,
     [("project_on_floor", "on_floor"), ("project_mean_height", "mean_height")]),
    ("players, 100 running x 600 frames, side by side", "kiv_player_bench", "BM_PlayersSideBySide", 1.5,
     [("project_standing", "standing")]),
]

# Figures without a baseline (nothing in the libraries under us does the same work), shown with one counter.
# area, program, benchmark, counter
FIGURES = [
    ("enemies on lv02's graph, 50 x 600 frames (trees, actions, movement, capsules)", "kiv_ai_bench",
     "BM_EnemiesOnLv02Graph", "per_enemy_frame_us"),
]

# The game as a player meets it, in wall time (the frame is the software rasteriser's threads' work): each
# row one benchmark without a baseline, its median real time, its frames a second (from real time) where it
# counts them, and its target.
# area, program, benchmark, target: ("fps", at least) or ("ms", at most)
GAME = [
    ("hub frame, 1600x900", "kiv_game_bench", "BM_HubFrame/1600/900", ("fps", 30.0)),
    ("hub frame, 640x360", "kiv_game_bench", "BM_HubFrame/640/360", ("fps", 60.0)),
    ("menu frame, 1600x900", "kiv_menu_bench", "BM_MenuFrame/1600/900", ("fps", 30.0)),
    ("menu frame, 640x360", "kiv_menu_bench", "BM_MenuFrame/640/360", ("fps", 60.0)),
    ("start-up to the first hub frame", "kiv_game_bench", "BM_StartToFirstHubFrame", ("ms", 1500.0)),
    ("level request to running", "kiv_game_bench", "BM_LevelRequestToRunning", None),
]

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# Registration options that Google Benchmark appends to a name.
OPTION = re.compile(r"/(iterations|min_warmup_time|min_time|repeats|threads):[^/]*|/(real_time|manual_time|process_time)(?=/|$)")


def base_name(run_name):
    return OPTION.sub("", run_name)


def load_results(folder):
    """program -> benchmark name -> {"real": [ns], "cpu": [ns], "counters": [dict], "error": text}"""
    results = {}
    for file_name in sorted(os.listdir(folder)):
        if not file_name.endswith(".json"):
            continue
        program = file_name[:-5]
        runs = results.setdefault(program, {})
        try:
            with open(os.path.join(folder, file_name), encoding="utf-8") as f:
                data = json.load(f)
        except ValueError:
            # A program that crashed or was stopped leaves its file cut short: its pairs show as not run.
            print("%s: the results are unreadable (the program did not finish)" % file_name, file=sys.stderr)
            continue
        for entry in data.get("benchmarks", []):
            if entry.get("run_type") != "iteration":
                continue
            run = runs.setdefault(base_name(entry["run_name"]),
                                  {"real": [], "cpu": [], "counters": [], "error": None})
            if entry.get("error_occurred"):
                run["error"] = entry.get("error_message", "failed")
                continue
            scale = UNIT_NS[entry.get("time_unit", "ns")]
            run["real"].append(entry["real_time"] * scale)
            run["cpu"].append(entry["cpu_time"] * scale)
            known = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                     "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
                     "error_occurred", "error_message", "aggregate_name", "aggregate_unit"}
            run["counters"].append({k: v for k, v in entry.items() if k not in known})
    return results


def load_averages(folder):
    loads = {}
    path = os.path.join(folder, "loads.txt")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3:
                    loads[parts[0]] = (parts[1], parts[2])
    return loads


def format_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def same_counter(a, b):
    return abs(a - b) <= 1e-6 * max(1.0, abs(a), abs(b))


def compare_counters(project, baseline, names):
    """Text for the table and whether the two sides (and every repetition) agree."""
    notes = []
    agree = True
    for name in names:
        values = [c.get(name) for c in project["counters"] + baseline["counters"]]
        if any(v is None for v in values) or not values:
            notes.append("%s missing" % name)
            agree = False
            continue
        equal = all(same_counter(values[0], v) for v in values)
        agree = agree and equal
        p, b = project["counters"][0][name], baseline["counters"][0][name]
        notes.append("%s %g%s%g" % (name, p, "=" if equal else "!=", b))
    return "; ".join(notes), agree


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    results = load_results(argv[1])
    loads = load_averages(argv[1])
    selected = re.compile(argv[2] if len(argv) == 3 else ".")

    def wanted(*names):
        return any(selected.search(name) for name in names)
    header = ["area", "project path", "baseline", "project", "baseline", "ratio real", "ratio CPU", "target",
              "same work", "load before/after"]
    rows = []
    failed = False
    for area, program, project_name, baseline_name, cpu, target, counters in PAIRS:
        if not wanted(project_name, baseline_name):
            continue
        runs = results.get(program, {})
        project, baseline = runs.get(project_name), runs.get(baseline_name)
        load = "%s/%s" % loads.get(program, ("?", "?"))
        if project is None or baseline is None:
            rows.append([area, project_name, baseline_name, "", "", "", "", "", "not run", load])
            failed = True
            continue
        errors = [r["error"] for r in (project, baseline) if r["error"]]
        if errors or not project["real"] or not baseline["real"]:
            rows.append([area, project_name, baseline_name, "", "", "", "", "", "FAILED: " + "; ".join(errors),
                         load])
            failed = True
            continue
        real = [statistics.median(r["real"]) for r in (project, baseline)]
        cpu_medians = [statistics.median(r["cpu"]) for r in (project, baseline)]
        ratio_real = real[0] / real[1]
        ratio_cpu = cpu_medians[0] / cpu_medians[1] if cpu else None
        met = ""
        if target is not None:
            worst = max(ratio_real, ratio_cpu) if ratio_cpu is not None else ratio_real
            met = "<= %.1f %s" % (target, "met" if worst <= target else "MISSED")
        work, agree = compare_counters(project, baseline, counters)
        failed = failed or not agree
        rows.append([area, project_name, baseline_name, format_time(real[0]), format_time(real[1]),
                     "%.2f" % ratio_real, "%.2f" % ratio_cpu if ratio_cpu is not None else "-", met,
                     work if agree else "DIFFERENT: " + work, load])

    for area, program, name, target, counters in SIDE_BY_SIDE:
        if not wanted(name):
            continue
        run = results.get(program, {}).get(name)
        load = "%s/%s" % loads.get(program, ("?", "?"))
        if run is None or run["error"] or not run["counters"]:
            rows.append([area, name + " (project)", name + " (baseline)", "", "", "", "", "",
                         "FAILED: " + run["error"] if run and run["error"] else "not run", load])
            failed = True
            continue
        try:
            real = [c["project_real_ms"] / c["baseline_real_ms"] for c in run["counters"]]
            cpu_ratios = [c["project_cpu_ms"] / c["baseline_cpu_ms"] for c in run["counters"]]
            project_ms = statistics.median(c["project_real_ms"] for c in run["counters"])
            baseline_ms = statistics.median(c["baseline_real_ms"] for c in run["counters"])
        except (KeyError, ZeroDivisionError):
            rows.append([area, name, "", "", "", "", "", "", "FAILED: side-by-side counters missing", load])
            failed = True
            continue
        ratio_real, ratio_cpu = statistics.median(real), statistics.median(cpu_ratios)
        met = ""
        if target is not None:
            met = "<= %.1f %s" % (target, "met" if max(ratio_real, ratio_cpu) <= target else "MISSED")
        notes = []
        agree = True
        for project_counter, baseline_counter in counters:
            values = [(c.get(project_counter), c.get(baseline_counter)) for c in run["counters"]]
            if any(p is None or b is None for p, b in values):
                notes.append("%s missing" % baseline_counter)
                agree = False
                continue
            equal = all(same_counter(p, b) and same_counter(p, values[0][0]) for p, b in values)
            agree = agree and equal
            notes.append("%s %g%s%g" % (baseline_counter, values[0][0], "=" if equal else "!=", values[0][1]))
        failed = failed or not agree
        work = "; ".join(notes)
        rows.append([area, name + " (project)", name + " (baseline)", format_time(project_ms * 1e6),
                     format_time(baseline_ms * 1e6), "%.2f" % ratio_real, "%.2f" % ratio_cpu, met,
                     work if agree else "DIFFERENT: " + work, load])

    for area, program, name, counter in FIGURES:
        if not wanted(name):
            continue
        run = results.get(program, {}).get(name)
        load = "%s/%s" % loads.get(program, ("?", "?"))
        if run is None or run["error"] or not run["real"]:
            rows.append([area, name, "-", "", "", "", "", "",
                         "FAILED: " + run["error"] if run and run["error"] else "not run", load])
            failed = True
            continue
        values = [c.get(counter) for c in run["counters"] if c.get(counter) is not None]
        figure = "%s %.3g" % (counter, statistics.median(values)) if values else counter + " missing"
        rows.append([area, name, "-", format_time(statistics.median(run["real"])), "", "", "", "", figure, load])

    game_rows = []
    for area, program, name, target in GAME:
        if not wanted(name):
            continue
        run = results.get(program, {}).get(name)
        load = "%s/%s" % loads.get(program, ("?", "?"))
        if run is None or run["error"] or not run["real"]:
            game_rows.append([area, name, "", "", "FAILED: %s" % run["error"] if run else "not run", load])
            failed = True
            continue
        real_ms = statistics.median(run["real"]) / 1e6
        rates = [c["fps"] for c in run["counters"] if "fps" in c]
        fps = statistics.median(rates) if rates else None
        met = ""
        if target is not None:
            kind, bound = target
            value = fps if kind == "fps" else real_ms
            good = value is not None and (value >= bound if kind == "fps" else value <= bound)
            met = "%s %g %s" % (">=" if kind == "fps" else "<=", bound, "met" if good else "MISSED")
        game_rows.append([area, name, "%.1f ms" % real_ms, "%.1f" % fps if fps is not None else "", met, load])

    repetitions = max((len(r["real"]) for runs in results.values() for r in runs.values()), default=0)
    print("Medians of %d repetitions in random order; ratio = project / baseline (lower is better)." %
          repetitions)
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(row) + " |")
    if game_rows:
        game_header = ["game", "benchmark", "real time", "frames a second (real time)", "target",
                       "load before/after"]
        print()
        print("| " + " | ".join(game_header) + " |")
        print("|" + "---|" * len(game_header))
        for row in game_rows:
            print("| " + " | ".join(row) + " |")
    passes = results.get("kiv_game_bench", {}).get("BM_HubFramePasses/1600/900")
    if passes and passes["counters"] and wanted("BM_HubFramePasses/1600/900"):
        names = sorted({k for c in passes["counters"] for k in c if k.startswith("pass: ")})
        medians = {n: statistics.median(c.get(n, 0.0) for c in passes["counters"]) for n in names}
        total = sum(medians.values())
        print()
        print("Hub frame at 1600x900, pass by pass (each operation timed alone; ms a frame, medians):")
        print("| pass | ms a frame | share |")
        print("|---|---|---|")
        for name in sorted(names, key=lambda n: -medians[n]):
            print("| %s | %.2f | %.1f%% |" % (name[len("pass: "):], medians[name],
                                              100.0 * medians[name] / total if total else 0.0))
        print("| total | %.2f | |" % total)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
