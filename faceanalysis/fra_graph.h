#pragma once

// Fixed-capacity s-t graph with integer capacities and its minimum cut, found by
// two search trees (one grown from the source, one from the sink) with
// augmentation, orphan adoption and the time-stamp/distance heuristic.
//
// The record is plain data owned by the caller; its memory comes from the
// thread's scratch blocks (fra_scratch.h) and goes back through fra_graph_free.
// The memory handle is handed on, never used.
// Calling order: fra_graph_init, every node, then terminal capacities, then
// edges, one fra_graph_maxflow, read each node's flag bit 0 (set = sink side),
// fra_graph_free. A graph is run once; nothing resets it for reuse.
//
// Capacities are signed 32-bit; the face-region segmentations pass costs as
// whole units shifted left by 16. The capacity of an edge plus that of its
// reverse, and a node's two terminal capacities, must each fit in 32 bits.
// No locks: one graph belongs to one thread.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Largest node count a run accepts.
#define FRA_GRAPH_MAX_NODES 81920

// Parent values other than an arc index.
#define FRA_GRAPH_FREE (-1)     // in no tree
#define FRA_GRAPH_TERMINAL (-2) // hangs directly on the source or the sink
#define FRA_GRAPH_ORPHAN (-3)

#define FRA_GRAPH_SINK 1 // flag bit 0

typedef struct fra_graph_node
{
    int32_t first;     // first arc leaving the node, -1 when none
    int32_t parent;    // arc to the parent in the node's tree, or a value above
    int32_t next;      // next node of the active queue, -1 not active, own index when last
    int32_t distance;  // to the terminal, for the heuristic
    int32_t terminal;  // residual terminal capacity: > 0 from the source, < 0 to the sink
    uint32_t stamp;    // time at which the distance was last exact
    uint8_t flags;     // bit 0: sink side
} fra_graph_node;

// Arcs come in pairs: an edge and its reverse, each the other's sister.
typedef struct fra_graph_arc
{
    int32_t head;     // node the arc leads to
    int32_t next;     // next arc leaving the same node, -1 at the end
    int32_t sister;   // reverse arc
    int32_t residual; // residual capacity
} fra_graph_arc;

// One orphan cell. A block is an array of cells whose first cell is its header:
// its next field points to the next block's header.
typedef struct fra_graph_orphan
{
    int32_t node;
    struct fra_graph_orphan *next;
} fra_graph_orphan;

typedef struct fra_graph
{
    int32_t node_count; // nodes added so far, refused ones included
    int32_t arc_count;  // arcs added so far, two per edge, refused ones included
    fra_graph_node *nodes;
    fra_graph_arc *arcs;
    int32_t node_limit; // requested node count + 1
    int32_t arc_limit;  // requested arc count
    int32_t append_first, append_last; // active queue new nodes are appended to
    int32_t take_first, take_last;     // active queue nodes are taken from
    int32_t time;
    fra_graph_orphan *orphan_first, *orphan_last;
    fra_graph_orphan *free_cells;
    fra_graph_orphan *blocks;
} fra_graph;

// Zeroes the record, sets the limits and allocates n zero-filled nodes and m
// zero-filled arcs (a count <= 0 allocates nothing). 0, -4003 (null record),
// -201 (nothing is kept allocated then and the record is zeroed).
int fra_graph_init(void *mem, fra_graph *g, int32_t n, int32_t m);

// Index of the new node, or -1 once the requested count is reached; the node
// count grows in both cases. A new node has no arc, no parent and is inactive.
int32_t fra_graph_add_node(fra_graph *g);

// Adds arc k = arc count from i to j with residual cap and arc k + 1 back with
// residual rev, each at the front of its tail's list; the arc count grows by 2.
// When k + 1 reaches the arc limit, or i or j is not an added node, nothing else
// changes. 0, or -4003 for a null record.
int fra_graph_add_edge(fra_graph *g, int32_t i, int32_t j, int32_t cap, int32_t rev);

// Adds source and sink capacities to a node, folding in its present residual; the
// part both sides share cancels. 0, or -4003 for a null record. A node index that
// was not added changes nothing.
int fra_graph_add_tweights(fra_graph *g, int32_t node, int32_t source, int32_t sink);

// Runs the maximum flow once. 0, -4003 (null record), -4007 (requested node count
// outside 0 .. 81,920), -201 (an orphan block cannot be allocated; the graph
// stays freeable). Afterwards a node is on the source side exactly when its flag
// bit 0 is clear; a node left without a parent keeps the side it last had.
int fra_graph_maxflow(void *mem, fra_graph *g);

// Frees the arrays and every orphan block and zeroes the record; null-safe.
void fra_graph_free(void *mem, fra_graph *g);

// Orphan list of a run. fra_graph_orphan_cell takes a free cell (a new block when
// none is left; null when that block cannot be allocated), with its next pointer
// cleared. The two others mark the node as orphan and put a cell for it at the
// front (the last pointer left alone) or at the back of the list; -201 when no
// cell can be had, else 0.
fra_graph_orphan *fra_graph_orphan_cell(fra_graph *g);
int fra_graph_orphan_front(fra_graph *g, int32_t node);
int fra_graph_orphan_back(fra_graph *g, int32_t node);

#ifdef __cplusplus
}
#endif
