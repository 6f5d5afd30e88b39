#!/usr/bin/python3
"""Writes the stand-in networks of the test kit and a C++ header with their constants.

Usage: make_standins.py <output folder>

Every network is small, deterministic and channel-asymmetric, so that a test on a
flat-colour image knows the bytes to expect and sees which file was loaded. README.md
beside this script describes what each one computes.
"""

import os
import sys

import numpy as np
import onnx
from google.protobuf import descriptor_pb2, descriptor_pool, message_factory
from onnx import TensorProto, helper, numpy_helper


def message_class(descriptor):
    if hasattr(message_factory, "GetMessageClass"):
        return message_factory.GetMessageClass(descriptor)
    return message_factory.MessageFactory().GetPrototype(descriptor)

OPSET = 11

# ---------------------------------------------------------------------------
# Constants. Matrices map R, G, B (rows: output channel, columns: input channel).

# Image-to-image runners: values 0..1.
LOWLIGHT = dict(m=[[0.50, 0.25, 0.00],
                   [0.00, 0.75, 0.125],
                   [0.25, 0.00, 0.50]],
                b=[0.10, 0.05, 0.20])

# Depthwise 3 x 3 kernels, [channel][row][column], zero padding of 1.
DEHAZE = dict(k=[[[0.000, 0.125, 0.000],
                  [0.250, 0.250, 0.000],
                  [0.000, 0.000, 0.125]],
                 [[0.125, 0.000, 0.000],
                  [0.000, 0.500, 0.000],
                  [0.000, 0.125, 0.125]],
                 [[0.000, 0.000, 0.250],
                  [0.125, 0.125, 0.125],
                  [0.000, 0.125, 0.000]]],
              b=[0.05, 0.15, 0.25])

DENOISE = dict(k=[[[0.0625, 0.0625, 0.0625],
                   [0.0625, 0.2500, 0.0625],
                   [0.0000, 0.0625, 0.1250]],
                  [[0.0000, 0.2500, 0.0000],
                   [0.1250, 0.0000, 0.1250],
                   [0.0000, 0.2500, 0.1250]],
                  [[0.1250, 0.0000, 0.0000],
                   [0.0000, 0.2500, 0.0000],
                   [0.0000, 0.0000, 0.1250]]],
               b=[0.20, 0.02, 0.12])

# Cartoon portrait networks: values -1..1.
CARTOON_512 = dict(m=[[0.50, 0.00, -0.25],
                      [0.25, 0.50, 0.00],
                      [0.00, -0.25, 0.75]],
                   b=[0.10, -0.20, 0.30])
CARTOON_96 = dict(m=[[0.25, 0.50, 0.00],
                     [0.00, 0.25, -0.50],
                     [0.50, 0.00, 0.25]],
                  b=[-0.30, 0.20, 0.05])

# Cartoon lifestyle graph: values -1..1. Output channel c is the 3 x 3 kernel
# LIFESTYLE_K[c] over input channel c (TensorFlow "SAME" zero padding) plus
# LIFESTYLE_MIX[c][k] times the centre value of input channel k, plus the bias.
LIFESTYLE_K = [[[0.000, 0.250, 0.000],
                [0.125, 0.125, 0.000],
                [0.000, 0.000, 0.125]],
               [[0.125, 0.000, 0.125],
                [0.000, 0.250, 0.000],
                [0.125, 0.000, 0.000]],
               [[0.000, 0.000, 0.000],
                [0.250, 0.000, 0.250],
                [0.000, 0.125, 0.125]]]
LIFESTYLE_MIX = [[0.00, 0.25, 0.00],
                 [0.00, 0.00, 0.125],
                 [0.25, 0.00, 0.00]]
LIFESTYLE_B = [0.10, -0.10, 0.20]

# Style networks: values 0..255, bias in the same units.
STYLE_NAMES = ["candys", "mosaics", "pointilisms", "rainprincesss", "udnies", "starrys"]
STYLES = [
    dict(m=[[0.50, 0.25, 0.00], [0.00, 0.50, 0.25], [0.25, 0.00, 0.50]], b=[10.0, 20.0, 30.0]),
    dict(m=[[0.25, 0.00, 0.50], [0.50, 0.25, 0.00], [0.00, 0.50, 0.25]], b=[40.0, 5.0, -10.0]),
    dict(m=[[1.00, 0.00, 0.00], [0.00, 0.00, 0.75], [0.00, 0.50, 0.00]], b=[-40.0, 15.0, 25.0]),
    dict(m=[[0.00, 0.75, 0.00], [0.25, 0.00, 0.25], [0.50, 0.25, 0.25]], b=[35.0, -20.0, 0.0]),
    dict(m=[[0.50, 0.50, 0.50], [0.125, 0.125, 0.125], [0.00, 0.25, 0.75]], b=[0.0, 60.0, -5.0]),
    dict(m=[[0.75, 0.00, 0.25], [0.00, 1.25, 0.00], [0.25, 0.25, 0.00]], b=[12.0, -30.0, 90.0]),
]

# Face detector: output rows of 16 values for strides 8, 16, 32 x 3 anchors x grid.
FACE_STRIDES = [8, 16, 32]
FACE_INPUT = 640
FACE_GAIN = 40.0
FACE_OFFSET = -36.0       # logit = 40 * mean - 36: a whole cell (mean 1) gives 4
FACE_OFF_LOGIT = -20.0    # objectness logit of every inactive row
# (stride index, anchor index, input channel 0 = R / 1 = G)
FACE_ACTIVE = [(2, 0, 0), (1, 2, 1)]


# Networks that parse and run but need far more memory than their input.
OVERSIZE_SCALE = 60    # Resize factor of each side, averaged back to the input's size
OVERSIZE_PAD = 3300    # pixels of zeros added on every side
WIDE_CHANNELS = 64     # feature channels of the wide network at full resolution
# Prior-box face detector: outputs loc (N x 14), conf (N x 2), iou (N x 1) for the N
# priors of one input size; every prior scores 0 except the faces listed. A face is
# (stride index, grid row, grid column, minimum-size index, [dx, dy, dw, dh],
# five landmark offsets [(x, y), ...], class score, IoU score), offsets in the
# decoder's units (times the variance and the prior's size).
PRIOR_STRIDES = [8, 16, 32, 64]
PRIOR_MIN_SIZES = [[10, 16, 24], [32, 48], [64, 96], [128, 192, 256]]
LN2 = float(np.log(2.0))
PRIOR_FACES = {
    # 127 x 63: every side one short of a whole number of cells.
    "faceprior_many.onnx": ((127, 63), [
        (0, 2, 5, 1, [0, 0, 0, 0],
         [(-2.5, -2.5), (2.5, -2.5), (0, 0), (-1.875, 2.5), (1.875, 2.5)], 0.64, 1.0),
        (0, 2, 5, 2, [0, 0, 0, 0], [(0, 0)] * 5, 0.49, 1.0),
        (1, 1, 6, 0, [0, 0, 0, 0],
         [(-2.5, -1.25), (2.5, -1.25), (0, 0.625), (-1.25, 2.5), (1.25, 2.5)], 0.81, 1.44),
        (3, 0, 1, 0, [1.25, -0.625, -10 * LN2, 5 * float(np.log(0.75))],
         [(0, 0), (1.25, 0), (2.5, -1.25), (-1.25, 1.25), (0.625, 2.5)], 0.36, 1.0),
        (0, 7, 15, 0, [0, 0, 0, 0], [(0, 0)] * 5, 0.25, 1.0),
        (0, 6, 1, 0, [0, 0, 0, 0], [(0, 0)] * 5, 1.0, 0.5625),
    ]),
    # The default 320 x 320 with one face.
    "faceprior_one.onnx": ((320, 320), [
        (2, 3, 7, 1, [1.25, -2.5, 0, 5 * float(np.log(1.5))],
         [(-1.25, -1.25), (1.25, -1.25), (0, 0), (-0.625, 1.25), (0.625, 1.25)], 0.9, 0.4),
    ]),
}


# ---------------------------------------------------------------------------
# ONNX helpers

def f32(values):
    return np.asarray(values, dtype=np.float32)


def save_model(path, nodes, inits, in_shape, out_shape, name):
    graph = helper.make_graph(
        nodes, name,
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, in_shape)],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, out_shape)],
        initializer=inits)
    model = helper.make_model(graph, producer_name="glossmere-standins",
                              opset_imports=[helper.make_opsetid("", OPSET)])
    model.ir_version = 6
    onnx.checker.check_model(model)
    with open(path, "wb") as f:
        f.write(model.SerializeToString())


def pointwise_model(path, consts, side, pin_size=False):
    w = f32(consts["m"]).reshape(3, 3, 1, 1)
    inits = [numpy_helper.from_array(w, "w"), numpy_helper.from_array(f32(consts["b"]), "b")]
    out = "output"
    nodes = []
    if pin_size:
        # Reshapes through a flat shape of the declared size: any other input size fails.
        inits += [numpy_helper.from_array(np.asarray([1, 3, side * side], dtype=np.int64), "flat"),
                  numpy_helper.from_array(np.asarray([1, 3, side, side], dtype=np.int64), "square")]
        nodes += [helper.make_node("Conv", ["input", "w", "b"], ["mixed"], kernel_shape=[1, 1]),
                  helper.make_node("Reshape", ["mixed", "flat"], ["flattened"]),
                  helper.make_node("Reshape", ["flattened", "square"], [out])]
    else:
        nodes.append(helper.make_node("Conv", ["input", "w", "b"], [out], kernel_shape=[1, 1]))
    shape = [1, 3, side, side]
    save_model(path, nodes, inits, shape, shape, os.path.basename(path))


def depthwise_model(path, consts, side):
    w = f32(consts["k"]).reshape(3, 1, 3, 3)
    inits = [numpy_helper.from_array(w, "w"), numpy_helper.from_array(f32(consts["b"]), "b")]
    nodes = [helper.make_node("Conv", ["input", "w", "b"], ["output"], kernel_shape=[3, 3],
                              pads=[1, 1, 1, 1], group=3)]
    shape = [1, 3, side, side]
    save_model(path, nodes, inits, shape, shape, os.path.basename(path))


def face_model(path):
    pick = np.zeros((2, 3, 1, 1), dtype=np.float32)
    pick[0, 0] = 1.0  # R
    pick[1, 1] = 1.0  # G
    inits = [numpy_helper.from_array(pick, "pick")]
    nodes = [helper.make_node("Conv", ["input", "pick"], ["planes"], kernel_shape=[1, 1])]
    parts = []
    for k, s in enumerate(FACE_STRIDES):
        g = FACE_INPUT // s
        w = np.zeros((48, 2, 1, 1), dtype=np.float32)
        b = np.zeros(48, dtype=np.float32)
        for a in range(3):
            b[a * 16 + 4] = FACE_OFF_LOGIT
        for (ks, a, ch) in FACE_ACTIVE:
            if ks != k:
                continue
            for col in (4, 15):
                w[a * 16 + col, ch] = FACE_GAIN
                b[a * 16 + col] = FACE_OFFSET
        inits += [numpy_helper.from_array(w, f"w{s}"), numpy_helper.from_array(b, f"b{s}"),
                  numpy_helper.from_array(np.asarray([1, 3, 16, g, g], dtype=np.int64), f"split{s}"),
                  numpy_helper.from_array(np.asarray([1, 3 * g * g, 16], dtype=np.int64), f"rows{s}")]
        nodes += [
            helper.make_node("AveragePool", ["planes"], [f"mean{s}"], kernel_shape=[s, s], strides=[s, s]),
            helper.make_node("Conv", [f"mean{s}", f"w{s}", f"b{s}"], [f"logits{s}"], kernel_shape=[1, 1]),
            helper.make_node("Reshape", [f"logits{s}", f"split{s}"], [f"grid{s}"]),
            helper.make_node("Transpose", [f"grid{s}"], [f"cells{s}"], perm=[0, 1, 3, 4, 2]),
            helper.make_node("Reshape", [f"cells{s}", f"rows{s}"], [f"part{s}"]),
        ]
        parts.append(f"part{s}")
    nodes.append(helper.make_node("Concat", parts, ["output"], axis=1))
    save_model(path, nodes, inits, [1, 3, FACE_INPUT, FACE_INPUT], [1, 25200, 16], "facev5s")


def oversized_resize_model(path):
    inits = [numpy_helper.from_array(f32([]), "roi"),
             numpy_helper.from_array(f32([1, 1, OVERSIZE_SCALE, OVERSIZE_SCALE]), "scales")]
    nodes = [helper.make_node("Resize", ["input", "roi", "scales"], ["enlarged"], mode="nearest"),
             helper.make_node("AveragePool", ["enlarged"], ["output"],
                              kernel_shape=[OVERSIZE_SCALE, OVERSIZE_SCALE],
                              strides=[OVERSIZE_SCALE, OVERSIZE_SCALE])]
    shape = [1, 3, 64, 64]
    save_model(path, nodes, inits, shape, shape, "oversized_resize")


def oversized_pad_model(path):
    p = OVERSIZE_PAD
    inits = [numpy_helper.from_array(np.asarray([0, 0, p, p, 0, 0, p, p], dtype=np.int64), "pads")]
    nodes = [helper.make_node("Pad", ["input", "pads"], ["output"], mode="constant")]
    save_model(path, nodes, inits, [1, 3, 64, 64], [1, 3, 64 + 2 * p, 64 + 2 * p], "oversized_pad")


def wide_model(path):
    # Widens to WIDE_CHANNELS and mixes back, as image networks do: y = x.
    c = WIDE_CHANNELS
    spread = np.zeros((c, 3, 1, 1), dtype=np.float32)
    gather = np.zeros((3, c, 1, 1), dtype=np.float32)
    for k in range(3):
        spread[k, k] = 1.0
        gather[k, k] = 1.0
    inits = [numpy_helper.from_array(spread, "spread"), numpy_helper.from_array(gather, "gather")]
    nodes = [helper.make_node("Conv", ["input", "spread"], ["features"], kernel_shape=[1, 1]),
             helper.make_node("Conv", ["features", "gather"], ["output"], kernel_shape=[1, 1])]
    shape = [1, 3, 64, 64]
    save_model(path, nodes, inits, shape, shape, "wide_features")
def prior_index(width, height, k, row, col, m):
    index = 0
    for kk, s in enumerate(PRIOR_STRIDES):
        cols, rows = (width + 1) // s, (height + 1) // s
        if kk == k:
            assert row < rows and col < cols and m < len(PRIOR_MIN_SIZES[k])
            return index + (row * cols + col) * len(PRIOR_MIN_SIZES[k]) + m
        index += rows * cols * len(PRIOR_MIN_SIZES[kk])
    raise ValueError(k)


def face_prior_model(path, size, faces):
    width, height = size
    n = sum(((width + 1) // s) * ((height + 1) // s) * len(m) for s, m in zip(PRIOR_STRIDES, PRIOR_MIN_SIZES))
    loc = np.zeros((n, 14), dtype=np.float32)
    conf = np.zeros((n, 2), dtype=np.float32)
    iou = np.zeros((n, 1), dtype=np.float32)
    conf[:, 0] = 1.0
    for (k, row, col, m, box, marks, cls, score) in faces:
        i = prior_index(width, height, k, row, col, m)
        loc[i, :4] = box
        loc[i, 4:] = np.asarray(marks, dtype=np.float32).reshape(10)
        conf[i] = [1.0 - cls, cls]
        iou[i, 0] = score
    # The outputs are constants: the input is averaged, weighted by zero and added to them.
    inits = [numpy_helper.from_array(np.zeros((1, 3, 1, 1), dtype=np.float32), "none")]
    nodes = [helper.make_node("GlobalAveragePool", ["input"], ["mean"]),
             helper.make_node("Conv", ["mean", "none"], ["zero"], kernel_shape=[1, 1]),
             helper.make_node("Flatten", ["zero"], ["flat"], axis=1)]
    outputs = []
    for name, values in (("loc", loc), ("conf", conf), ("iou", iou)):
        inits += [numpy_helper.from_array(np.zeros((values.size, 1), dtype=np.float32), name + "_w"),
                  numpy_helper.from_array(values.reshape(-1), name + "_b"),
                  numpy_helper.from_array(np.asarray(values.shape, dtype=np.int64), name + "_shape")]
        nodes += [helper.make_node("Gemm", ["flat", name + "_w", name + "_b"], [name + "_row"], transB=1),
                  helper.make_node("Reshape", [name + "_row", name + "_shape"], [name])]
        outputs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, list(values.shape)))
    graph = helper.make_graph(
        nodes, os.path.basename(path),
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, height, width])],
        outputs, initializer=inits)
    model = helper.make_model(graph, producer_name="glossmere-standins",
                              opset_imports=[helper.make_opsetid("", OPSET)])
    model.ir_version = 6
    onnx.checker.check_model(model)
    with open(path, "wb") as f:
        f.write(model.SerializeToString())


# ---------------------------------------------------------------------------
# TensorFlow GraphDef, built from a minimal copy of its message layout.

def tf_messages():
    fdp = descriptor_pb2.FileDescriptorProto()
    fdp.name = "standin_graph.proto"
    fdp.package = "tensorflow"
    fdp.syntax = "proto3"
    F = descriptor_pb2.FieldDescriptorProto
    OPT, REP = F.LABEL_OPTIONAL, F.LABEL_REPEATED

    def fields(m, specs):
        for (name, number, ftype, label, type_name) in specs:
            f = m.field.add()
            f.name, f.number, f.type, f.label = name, number, ftype, label
            if type_name:
                f.type_name = ".tensorflow." + type_name
        return m

    def message(name, specs, parent=None):
        m = (parent.nested_type if parent else fdp.message_type).add()
        m.name = name
        return fields(m, specs)

    shape = message("TensorShapeProto", [("dim", 2, F.TYPE_MESSAGE, REP, "TensorShapeProto.Dim")])
    message("Dim", [("size", 1, F.TYPE_INT64, OPT, None)], shape)
    message("TensorProto", [("dtype", 1, F.TYPE_INT32, OPT, None),
                            ("tensor_shape", 2, F.TYPE_MESSAGE, OPT, "TensorShapeProto"),
                            ("tensor_content", 4, F.TYPE_BYTES, OPT, None)])
    attr = message("AttrValue", [("list", 1, F.TYPE_MESSAGE, OPT, "AttrValue.ListValue"),
                                 ("s", 2, F.TYPE_BYTES, OPT, None),
                                 ("i", 3, F.TYPE_INT64, OPT, None),
                                 ("f", 4, F.TYPE_FLOAT, OPT, None),
                                 ("b", 5, F.TYPE_BOOL, OPT, None),
                                 ("type", 6, F.TYPE_INT32, OPT, None),
                                 ("shape", 7, F.TYPE_MESSAGE, OPT, "TensorShapeProto"),
                                 ("tensor", 8, F.TYPE_MESSAGE, OPT, "TensorProto")])
    message("ListValue", [("i", 3, F.TYPE_INT64, REP, None)], attr)
    node = message("NodeDef", [("name", 1, F.TYPE_STRING, OPT, None),
                               ("op", 2, F.TYPE_STRING, OPT, None),
                               ("input", 3, F.TYPE_STRING, REP, None),
                               ("attr", 5, F.TYPE_MESSAGE, REP, "NodeDef.AttrEntry")])
    entry = message("AttrEntry", [("key", 1, F.TYPE_STRING, OPT, None),
                                  ("value", 2, F.TYPE_MESSAGE, OPT, "AttrValue")], node)
    entry.options.map_entry = True
    message("VersionDef", [("producer", 1, F.TYPE_INT32, OPT, None)])
    message("GraphDef", [("node", 1, F.TYPE_MESSAGE, REP, "NodeDef"),
                         ("versions", 4, F.TYPE_MESSAGE, OPT, "VersionDef")])
    pool = descriptor_pool.DescriptorPool()
    pool.Add(fdp)
    return {n: message_class(pool.FindMessageTypeByName("tensorflow." + n))
            for n in ("GraphDef", "NodeDef", "AttrValue", "TensorProto", "TensorShapeProto")}


DT_FLOAT = 1


def lifestyle_graph(path):
    T = tf_messages()
    graph = T["GraphDef"]()
    graph.versions.producer = 27

    def add(name, op, inputs=()):
        n = graph.node.add()
        n.name, n.op = name, op
        n.input.extend(inputs)
        return n

    def const(name, array):
        n = add(name, "Const")
        n.attr["dtype"].type = DT_FLOAT
        t = n.attr["value"].tensor
        t.dtype = DT_FLOAT
        for d in array.shape:
            t.tensor_shape.dim.add().size = d
        t.tensor_content = array.astype("<f4").tobytes()

    inp = add("input", "Placeholder")
    inp.attr["dtype"].type = DT_FLOAT
    for d in (1, 256, 256, 3):
        inp.attr["shape"].shape.dim.add().size = d

    # Filter layout height, width, input channel, output channel.
    filt = np.zeros((3, 3, 3, 3), dtype=np.float32)
    for c in range(3):
        filt[:, :, c, c] = f32(LIFESTYLE_K[c])
        for k in range(3):
            filt[1, 1, k, c] += LIFESTYLE_MIX[c][k]
    const("weights", filt)
    const("bias", f32(LIFESTYLE_B))
    conv = add("conv", "Conv2D", ["input", "weights"])
    conv.attr["T"].type = DT_FLOAT
    conv.attr["strides"].list.i.extend([1, 1, 1, 1])
    conv.attr["padding"].s = b"SAME"
    conv.attr["data_format"].s = b"NHWC"
    out = add("output", "BiasAdd", ["conv", "bias"])
    out.attr["T"].type = DT_FLOAT
    out.attr["data_format"].s = b"NHWC"
    with open(path, "wb") as f:
        f.write(graph.SerializeToString(deterministic=True))


# ---------------------------------------------------------------------------
# C++ header with the same constants.

def cpp_list(values):
    return "{" + ", ".join(cpp_list(v) if isinstance(v, (list, tuple)) else f"{float(v)!r}f"
                           for v in values) + "}"


def write_header(path):
    def pointwise(name, c):
        return f"constexpr Pointwise {name} = {{{cpp_list(c['m'])}, {cpp_list(c['b'])}}};\n"

    def depthwise(name, c):
        return f"constexpr Depthwise {name} = {{{cpp_list(c['k'])}, {cpp_list(c['b'])}}};\n"

    active = ", ".join(f"{{{k}, {a}, {ch}}}" for (k, a, ch) in FACE_ACTIVE)
    text = (
        "// Generated by make_standins.py: constants of the stand-in networks.\n"
        "#pragma once\n\nnamespace standin {\n\n"
        "// y = m x + b per pixel; rows are output channels, channels R, G, B.\n"
        "struct Pointwise {\n    float m[3][3];\n    float b[3];\n};\n\n"
        "// y_c = sum over the 3 x 3 window of k[c] * x_c (zero padding) + b[c].\n"
        "struct Depthwise {\n    float k[3][3][3];\n    float b[3];\n};\n\n"
        "// Values 0..1.\n"
        + pointwise("kLowlight", LOWLIGHT) + depthwise("kDehaze", DEHAZE) + depthwise("kDenoise", DENOISE)
        + "\n// Values -1..1.\n"
        + pointwise("kCartoon512", CARTOON_512) + pointwise("kCartoon96", CARTOON_96)
        + "\n// Values -1..1: y_c = kernel[c] over x_c + sum_k mix[c][k] x_k + bias[c].\n"
        + f"constexpr float kLifestyleKernel[3][3][3] = {cpp_list(LIFESTYLE_K)};\n"
        + f"constexpr float kLifestyleMix[3][3] = {cpp_list(LIFESTYLE_MIX)};\n"
        + f"constexpr float kLifestyleBias[3] = {cpp_list(LIFESTYLE_B)};\n"
        + "\n// Values 0..255, bias in the same units; order of kStyleNames.\n"
        + "constexpr Pointwise kStyles[6] = {\n"
        + "".join(f"    {{{cpp_list(s['m'])}, {cpp_list(s['b'])}}},\n" for s in STYLES) + "};\n"
        + "constexpr const char *kStyleNames[6] = {"
        + ", ".join(f'"{n}"' for n in STYLE_NAMES) + "};\n"
        + "\n// Face detector: objectness and class logit = gain * cell mean + offset for the\n"
        "// active (stride index, anchor index, channel 0 = R / 1 = G) rows, off logit elsewhere.\n"
        f"constexpr float kFaceGain = {FACE_GAIN!r}f;\n"
        f"constexpr float kFaceOffset = {FACE_OFFSET!r}f;\n"
        f"constexpr float kFaceOffLogit = {FACE_OFF_LOGIT!r}f;\n"
        "struct FaceActive {\n    int strideIndex;\n    int anchor;\n    int channel;\n};\n"
        f"constexpr FaceActive kFaceActive[{len(FACE_ACTIVE)}] = {{{active}}};\n"
        + "\n// Oversized networks: Resize factor of each side (averaged back), pixels padded on\n"
        "// every side; feature channels of the wide network.\n"
        f"constexpr int kOversizeScale = {OVERSIZE_SCALE};\n"
        f"constexpr int kOversizePad = {OVERSIZE_PAD};\n"
        f"constexpr int kWideChannels = {WIDE_CHANNELS};\n"
        "\n} // namespace standin\n")
    with open(path, "w") as f:
        f.write(text)


def main():
    out = sys.argv[1]
    retouch = os.path.join(out, "ai", "retouch", "retouchmodels")
    cartoon = os.path.join(out, "ai", "cartoon", "cartoonmodels")
    plain = os.path.join(out, "plain")
    for d in (retouch, cartoon, plain):
        os.makedirs(d, exist_ok=True)
    pointwise_model(os.path.join(retouch, "lowlight_12_12_cv.onnx"), LOWLIGHT, 12)
    depthwise_model(os.path.join(retouch, "dehaze_aod_256_256_cv.onnx"), DEHAZE, 256)
    depthwise_model(os.path.join(retouch, "denoise_dudenet_512_512_cv.onnx"), DENOISE, 512)
    pointwise_model(os.path.join(cartoon, "cartoon_portrait_fixed_512.onnx"), CARTOON_512, 512, pin_size=True)
    pointwise_model(os.path.join(cartoon, "cartoon_portrait_fixed_96.onnx"), CARTOON_96, 96, pin_size=True)
    lifestyle_graph(os.path.join(cartoon, "cartoon_lifestyle.pb"))
    for name, consts in zip(STYLE_NAMES, STYLES):
        pointwise_model(os.path.join(plain, name + ".onnx"), consts, 224)
    face_model(os.path.join(plain, "facev5s.onnx"))
    oversized_resize_model(os.path.join(plain, "oversized_resize.onnx"))
    oversized_pad_model(os.path.join(plain, "oversized_pad.onnx"))
    wide_model(os.path.join(plain, "wide_features.onnx"))
    for name, (size, faces) in PRIOR_FACES.items():
        face_prior_model(os.path.join(plain, name), size, faces)
    write_header(os.path.join(out, "standinconstants.h"))


if __name__ == "__main__":
    main()
