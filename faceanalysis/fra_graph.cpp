/*
 * Splits a graph into a source side and a sink side by pushing flow until no path joins the two.
 * The builder calls only fill the arrays; a run then makes roots of the nodes with terminal
 * capacity and repeats growth, augmentation and adoption until no active node is left. Growth
 * takes nodes from a two-stage queue threaded through the nodes, augmentation saturates at least
 * one link of the path found, and adoption reattaches or frees the nodes this cuts off. The steps
 * share the residuals, parent arcs, time and orphan list of the caller's record.
 */
#include "fra_graph.h"

#include "fra_scratch.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr int kOk = 0;
constexpr int kNoMemory = -201;
constexpr int kNullRecord = -4003;
constexpr int kTooManyNodes = -4007;

// Distance of a chain that ends at an orphan; real chains stay far below it, as a run accepts at
// most 81,920 nodes.
constexpr int32_t kInfinite = INT32_MAX;

// Nodes a run may touch: the added ones that fit the arrays.
int32_t usableNodes(const fra_graph *g)
{
    // node_count also counts refused nodes, hence the smaller value: five requested nodes (limit
    // 6) and seven add calls give 5.
    int32_t n = g->node_count < g->node_limit - 1 ? g->node_count : g->node_limit - 1;
    return n > 0 ? n : 0;
}

bool isNode(const fra_graph *g, int32_t i)
{
    return i >= 0 && i < usableNodes(g);
}

// A block of max(N, 2) cells, N the requested node count: the header and at
// least one free cell. The free cells are chained in order.
fra_graph_orphan *newBlock(fra_graph *g)
{
    // Five requested nodes give a header and four free cells. The floor of two keeps block[1]
    // valid for a graph of one node.
    int32_t n = g->node_limit - 1;
    size_t cells = n > 2 ? size_t(n) : 2;
    auto *block = static_cast<fra_graph_orphan *>(fra_scratch_alloc(cells * sizeof(fra_graph_orphan)));
    if (!block)
        return nullptr;
    // Cell 0 stays out of the free list: it links the blocks for fra_graph_free, and its address
    // is the one to release.
    block[0].node = -1;
    block[0].next = g->blocks;
    g->blocks = block;
    for (size_t k = 1; k + 1 < cells; ++k) {
        block[k].node = -1;
        block[k].next = &block[k + 1];
    }
    block[cells - 1].node = -1;
    block[cells - 1].next = g->free_cells;
    g->free_cells = &block[1];
    return block;
}

// Says something only while the node is in a tree. A freed node keeps its old bit until it is
// claimed again or the run ends, so the search tests the parent as well.
uint8_t side(const fra_graph_node &n)
{
    return n.flags & FRA_GRAPH_SINK;
}

// Keeps copies of the record's array pointers; they stay valid because a run allocates orphan
// blocks only and never moves nodes or arcs.
class MaxFlowRun
{
public:
    explicit MaxFlowRun(fra_graph *g) : m_g(g), m_nodes(g->nodes), m_arcs(g->arcs) {}

    int run();

private:
    void setActive(int32_t i);
    int32_t nextActive();
    int augment(int32_t path);
    int adopt();
    int processOrphan(int32_t i);
    uint32_t now() const { return uint32_t(m_g->time); }

    fra_graph *m_g;
    fra_graph_node *m_nodes;
    fra_graph_arc *m_arcs;
};

// Queues a node unless it is already active. The tail links to itself, which leaves -1 free to
// mean "not active".
void MaxFlowRun::setActive(int32_t i)
{
    fra_graph_node &n = m_nodes[i];
    if (n.next != -1)
        return;
    if (m_g->append_last != -1)
        m_nodes[m_g->append_last].next = i;
    else
        m_g->append_first = i;
    m_g->append_last = i;
    n.next = i;
}

// Nodes appended during growth wait until the take queue is used up; then the whole append queue
// takes its place. Nodes freed while they waited are not unlinked at that time but dropped here.
int32_t MaxFlowRun::nextActive()
{
    for (;;) {
        int32_t i = m_g->take_first;
        if (i == -1) {
            i = m_g->take_first = m_g->append_first;
            m_g->take_last = m_g->append_last;
            m_g->append_first = m_g->append_last = -1;
            if (i == -1)
                return -1;
        }
        fra_graph_node &n = m_nodes[i];
        if (n.next == i)
            m_g->take_first = m_g->take_last = -1;
        else
            m_g->take_first = n.next;
        n.next = -1;
        if (n.parent != FRA_GRAPH_FREE)
            return i;
    }
}

// Pushes the bottleneck along the path through arc `path` (source tree to sink
// tree) and makes front orphans of the nodes whose parent link saturates.
int MaxFlowRun::augment(int32_t path)
{
    fra_graph_arc *arcs = m_arcs;
    fra_graph_node *nodes = m_nodes;
    int32_t bottleneck = arcs[path].residual;
    int32_t i;
    int32_t a;

    // Parent arcs run from child to parent, while flow in the source tree comes down from the
    // parent, so the usable capacity is the sister's residual.
    for (i = arcs[arcs[path].sister].head;; i = arcs[a].head) {
        a = nodes[i].parent;
        if (a == FRA_GRAPH_TERMINAL)
            break;
        int32_t r = arcs[arcs[a].sister].residual;
        if (bottleneck > r)
            bottleneck = r;
    }
    if (bottleneck > nodes[i].terminal)
        bottleneck = nodes[i].terminal;
    // In the sink tree flow climbs towards the root, in the direction of the parent arc, so the
    // arc's own residual counts.
    for (i = arcs[path].head;; i = arcs[a].head) {
        a = nodes[i].parent;
        if (a == FRA_GRAPH_TERMINAL)
            break;
        if (bottleneck > arcs[a].residual)
            bottleneck = arcs[a].residual;
    }
    // A sink root has a negative terminal value. fra_graph_add_tweights never stores less than
    // -INT32_MAX, so the negation cannot overflow.
    if (bottleneck > -nodes[i].terminal)
        bottleneck = -nodes[i].terminal;

    arcs[arcs[path].sister].residual += bottleneck;
    arcs[path].residual -= bottleneck;
    for (i = arcs[arcs[path].sister].head;; i = arcs[a].head) {
        // The parent is read before fra_graph_orphan_front overwrites it with the orphan mark; the
        // climb goes on from this copy.
        a = nodes[i].parent;
        if (a == FRA_GRAPH_TERMINAL)
            break;
        arcs[a].residual += bottleneck;
        fra_graph_arc &s = arcs[arcs[a].sister];
        s.residual -= bottleneck;
        if (s.residual == 0 && fra_graph_orphan_front(m_g, i) != kOk)
            return kNoMemory;
    }
    // A root whose terminal capacity is used up loses its link too. With a path arc of 5, a source
    // root of 3 and a sink root of -4 the bottleneck is 3: the source root falls to 0 and becomes
    // an orphan, the sink root stays at -1.
    nodes[i].terminal -= bottleneck;
    if (nodes[i].terminal == 0 && fra_graph_orphan_front(m_g, i) != kOk)
        return kNoMemory;
    for (i = arcs[path].head;; i = arcs[a].head) {
        a = nodes[i].parent;
        if (a == FRA_GRAPH_TERMINAL)
            break;
        arcs[arcs[a].sister].residual += bottleneck;
        arcs[a].residual -= bottleneck;
        if (arcs[a].residual == 0 && fra_graph_orphan_front(m_g, i) != kOk)
            return kNoMemory;
    }
    nodes[i].terminal += bottleneck;
    if (nodes[i].terminal == 0 && fra_graph_orphan_front(m_g, i) != kOk)
        return kNoMemory;
    return kOk;
}

// The first orphan and the sub-list its processing appends, then the rest.
int MaxFlowRun::adopt()
{
    while (fra_graph_orphan *head = m_g->orphan_first) {
        fra_graph_orphan *rest = head->next;
        // With the head cut off, children orphaned while it is processed form a list of their own,
        // which is emptied before the rest is taken up again.
        head->next = nullptr;
        while (fra_graph_orphan *cell = m_g->orphan_first) {
            m_g->orphan_first = cell->next;
            int32_t i = cell->node;
            // The cell is recycled before its node is processed, so a child orphaned there can
            // reuse it; the node index has to be read first.
            cell->next = m_g->free_cells;
            m_g->free_cells = cell;
            // An emptied list must also clear its tail, or the next append would write into a
            // recycled cell.
            if (!m_g->orphan_first)
                m_g->orphan_last = nullptr;
            if (processOrphan(i) != kOk) {
                // Keep the detached rest reachable from the record.
                if (m_g->orphan_last)
                    m_g->orphan_last->next = rest;
                else
                    m_g->orphan_first = rest;
                return kNoMemory;
            }
        }
        m_g->orphan_first = rest;
    }
    return kOk;
}

// Looks for a new parent among same-side neighbours with capacity in the right direction whose
// chain still reaches the terminal, and takes the nearest. Failing that, the node is freed and its
// children become orphans.
int MaxFlowRun::processOrphan(int32_t i)
{
    fra_graph_node *nodes = m_nodes;
    fra_graph_arc *arcs = m_arcs;
    const uint8_t sink = side(nodes[i]);
    const uint32_t t = now();
    int32_t best = -1;
    int32_t bestDistance = kInfinite;

    // An arc counts when it can carry flow towards i's terminal: from j into i on
    // the source side, from i into j on the sink side.
    auto counts = [&](int32_t a0) { return (sink ? arcs[a0].residual : arcs[arcs[a0].sister].residual) > 0; };

    for (int32_t a0 = nodes[i].first; a0 != -1; a0 = arcs[a0].next) {
        if (!counts(a0))
            continue;
        int32_t j = arcs[a0].head;
        if (side(nodes[j]) != sink || nodes[j].parent == FRA_GRAPH_FREE)
            continue;
        int32_t d = 0;
        // Climbs from the neighbour to a root. A stamp of the present time means the chain was
        // already proved in this round, so its stored distance is added. Node i itself is marked
        // as orphan, so a chain through its own descendants ends as infinite and no cycle can
        // form.
        for (;;) {
            if (nodes[j].stamp == t) {
                d += nodes[j].distance;
                break;
            }
            int32_t a = nodes[j].parent;
            ++d;
            if (a == FRA_GRAPH_TERMINAL) {
                nodes[j].stamp = t;
                nodes[j].distance = 1;
                break;
            }
            if (a == FRA_GRAPH_ORPHAN) {
                d = kInfinite;
                break;
            }
            j = arcs[a].head;
        }
        if (d < kInfinite) {
            if (d < bestDistance) {
                best = a0;
                bestDistance = d;
            }
            // Stores the proved distances along the chain to shorten later climbs. For a neighbour
            // directly below a root d ends at 2: the neighbour gets 2, the root already has 1, and
            // node i would get 3 through it.
            for (j = arcs[a0].head; nodes[j].stamp != t; j = arcs[nodes[j].parent].head) {
                nodes[j].stamp = t;
                nodes[j].distance = d--;
            }
        }
    }

    if (best != -1) {
        nodes[i].parent = best;
        nodes[i].stamp = t;
        nodes[i].distance = bestDistance + 1;
        return kOk;
    }

    nodes[i].parent = FRA_GRAPH_FREE;
    for (int32_t a0 = nodes[i].first; a0 != -1; a0 = arcs[a0].next) {
        int32_t j = arcs[a0].head;
        int32_t a = nodes[j].parent;
        if (side(nodes[j]) != sink || a == FRA_GRAPH_FREE)
            continue;
        // A neighbour that could reach i must be scanned again, since i is now open to be claimed.
        if (counts(a0))
            setActive(j);
        // A child is a node whose parent arc leads to i. The negative marks are ruled out first
        // because the parent is used as an index.
        if (a != FRA_GRAPH_TERMINAL && a != FRA_GRAPH_ORPHAN && arcs[a].head == i &&
            fra_graph_orphan_back(m_g, j) != kOk)
            return kNoMemory;
    }
    return kOk;
}

int MaxFlowRun::run()
{
    fra_graph *g = m_g;
    fra_graph_node *nodes = m_nodes;
    fra_graph_arc *arcs = m_arcs;

    g->time = 0;
    g->append_first = g->append_last = -1;
    g->take_first = g->take_last = -1;
    g->orphan_first = g->orphan_last = nullptr;

    const int32_t count = usableNodes(g);
    for (int32_t i = 0; i < count; ++i) {
        fra_graph_node &n = nodes[i];
        n.next = -1;
        n.stamp = 0;
        n.flags &= uint8_t(~7u);
        // Nodes with a terminal residual start as roots and active; the others join a tree only
        // when growth reaches them.
        if (n.terminal != 0) {
            if (n.terminal < 0)
                n.flags |= FRA_GRAPH_SINK;
            n.parent = FRA_GRAPH_TERMINAL;
            n.distance = 1;
            setActive(i);
        } else {
            n.parent = FRA_GRAPH_FREE;
        }
    }

    int32_t current = -1;
    for (;;) {
        int32_t i = current;
        if (i != -1) {
            // The node that found the last path is scanned again before the queue is asked,
            // because its scan stopped at the first contact. Its self-link is undone here, and it
            // is passed over if adoption freed it.
            nodes[i].next = -1;
            if (nodes[i].parent == FRA_GRAPH_FREE)
                i = -1;
        }
        if (i == -1) {
            i = nextActive();
            if (i == -1)
                break;
        }

        fra_graph_node &c = nodes[i];
        const uint8_t sink = side(c);
        int32_t path = -1;
        for (int32_t a = c.first; a != -1; a = arcs[a].next) {
            const int32_t back = arcs[a].sister;
            // The source tree grows along arcs that can carry flow out of i, the sink tree along
            // arcs that can carry flow into i.
            if ((sink ? arcs[back].residual : arcs[a].residual) <= 0)
                continue;
            const int32_t j = arcs[a].head;
            fra_graph_node &n = nodes[j];
            if (n.parent == FRA_GRAPH_FREE) {
                n.flags = uint8_t((n.flags & ~FRA_GRAPH_SINK) | sink);
                n.parent = back;
                n.stamp = c.stamp;
                n.distance = c.distance + 1;
                setActive(j);
            } else if (side(n) != sink) {
                // augment expects the arc that leads from the source tree into the sink tree, so a
                // contact found from the sink side hands over the sister.
                path = sink ? back : a;
                break;
            } else if (n.stamp <= c.stamp && n.distance > c.distance) {
                // Both nodes are in the same tree: n moves below c when c's distance is at least
                // as recent and shorter, which tends to keep later paths short.
                n.parent = back;
                n.stamp = c.stamp;
                n.distance = c.distance + 1;
            }
        }

        // Advancing the time before adoption makes every earlier stamp stale. The unsigned sum
        // avoids signed overflow.
        g->time = int32_t(uint32_t(g->time) + 1u);

        if (path == -1) {
            current = -1;
            continue;
        }
        // The self-link makes the node look active, so adoption does not queue it while it is held
        // in current.
        c.next = i;
        current = i;
        if (augment(path) != kOk || adopt() != kOk)
            return kNoMemory;
    }

    // A node in neither tree can neither be reached from the source nor reach the
    // sink; it goes to the source side. Left with the sink flag it last had, a
    // free node next to a free source-side node could cut an unsaturated arc.
    for (int32_t i = 0; i < count; ++i) {
        if (nodes[i].parent == FRA_GRAPH_FREE)
            nodes[i].flags &= uint8_t(~FRA_GRAPH_SINK);
    }
    return kOk;
}

} // namespace

extern "C" {

int fra_graph_init(void *, fra_graph *g, int32_t n, int32_t m)
{
    if (!g)
        return kNullRecord;
    memset(g, 0, sizeof *g);
    g->node_limit = n < INT32_MAX ? n + 1 : INT32_MAX;
    g->arc_limit = m;
    // Index 0 is a real node, so the zeroed queue ends must be set to -1.
    g->append_first = g->append_last = -1;
    g->take_first = g->take_last = -1;
    if (n > 0) {
        g->nodes = static_cast<fra_graph_node *>(fra_scratch_calloc(size_t(n), sizeof(fra_graph_node)));
        if (!g->nodes)
            return kNoMemory;
    }
    if (m > 0) {
        g->arcs = static_cast<fra_graph_arc *>(fra_scratch_calloc(size_t(m), sizeof(fra_graph_arc)));
        if (!g->arcs) {
            fra_scratch_free(g->nodes);
            memset(g, 0, sizeof *g);
            return kNoMemory;
        }
    }
    return kOk;
}

int32_t fra_graph_add_node(fra_graph *g)
{
    if (!g)
        return -1;
    int32_t i = g->node_count;
    if (g->node_count < INT32_MAX)
        ++g->node_count;
    if (i >= g->node_limit - 1 || !g->nodes)
        return -1;
    fra_graph_node &n = g->nodes[i];
    n.first = -1;
    n.parent = FRA_GRAPH_FREE;
    n.next = -1;
    return i;
}

int fra_graph_add_edge(fra_graph *g, int32_t i, int32_t j, int32_t cap, int32_t rev)
{
    if (!g)
        return kNullRecord;
    const int32_t k = g->arc_count;
    if (g->arc_count <= INT32_MAX - 2)
        g->arc_count += 2;
    // With an arc limit of 4, pairs at 0 and 2 fit and the pair at 4 is dropped. The call still
    // returns success, so capacity errors show only in arc_count.
    if (int64_t(k) + 1 >= g->arc_limit || !isNode(g, i) || !isNode(g, j))
        return kOk;
    fra_graph_arc &a = g->arcs[k];
    fra_graph_arc &b = g->arcs[k + 1];
    a.head = j;
    a.sister = k + 1;
    a.residual = cap;
    a.next = g->nodes[i].first;
    g->nodes[i].first = k;
    b.head = i;
    b.sister = k;
    b.residual = rev;
    b.next = g->nodes[j].first;
    g->nodes[j].first = k + 1;
    return kOk;
}

int fra_graph_add_tweights(fra_graph *g, int32_t node, int32_t source, int32_t sink)
{
    if (!g)
        return kNullRecord;
    if (!isNode(g, node))
        return kOk;
    fra_graph_node &n = g->nodes[node];
    int64_t s = source;
    int64_t t = sink;
    if (n.terminal > 0)
        s += n.terminal;
    else
        t -= n.terminal;
    // Only the difference matters to the cut. A residual of 5 with 3 more from the source and 10
    // to the sink gives 8 - 10 = -2.
    int64_t r = s - t;
    if (r > INT32_MAX)
        r = INT32_MAX;
    if (r < -INT32_MAX)
        r = -INT32_MAX;
    n.terminal = int32_t(r);
    return kOk;
}

int fra_graph_maxflow(void *, fra_graph *g)
{
    if (!g)
        return kNullRecord;
    const int64_t requested = int64_t(g->node_limit) - 1;
    if (requested < 0 || requested > FRA_GRAPH_MAX_NODES)
        return kTooManyNodes;
    if (requested == 0)
        return kOk;
    // Taken before any flow is pushed, so a failure here leaves the capacities unchanged.
    if (!newBlock(g))
        return kNoMemory;
    if (!g->nodes)
        return kOk;
    MaxFlowRun run(g);
    return run.run();
}

void fra_graph_free(void *, fra_graph *g)
{
    if (!g)
        return;
    fra_scratch_free(g->nodes);
    fra_scratch_free(g->arcs);
    fra_graph_orphan *block = g->blocks;
    while (block) {
        // The link lies inside the block, so it is read before the block is released.
        fra_graph_orphan *next = block->next;
        fra_scratch_free(block);
        block = next;
    }
    memset(g, 0, sizeof *g);
}

fra_graph_orphan *fra_graph_orphan_cell(fra_graph *g)
{
    if (!g)
        return nullptr;
    if (!g->free_cells && !newBlock(g))
        return nullptr;
    fra_graph_orphan *cell = g->free_cells;
    g->free_cells = cell->next;
    cell->next = nullptr;
    return cell;
}

int fra_graph_orphan_front(fra_graph *g, int32_t node)
{
    if (!g)
        return kNullRecord;
    // The mark is set before a cell is requested; if none can be had, the node stays an orphan
    // without a cell and the run is given up.
    g->nodes[node].parent = FRA_GRAPH_ORPHAN;
    fra_graph_orphan *cell = fra_graph_orphan_cell(g);
    if (!cell)
        return kNoMemory;
    cell->node = node;
    cell->next = g->orphan_first;
    g->orphan_first = cell;
    return kOk;
}

int fra_graph_orphan_back(fra_graph *g, int32_t node)
{
    if (!g)
        return kNullRecord;
    g->nodes[node].parent = FRA_GRAPH_ORPHAN;
    fra_graph_orphan *cell = fra_graph_orphan_cell(g);
    if (!cell)
        return kNoMemory;
    cell->node = node;
    if (g->orphan_last)
        g->orphan_last->next = cell;
    else
        g->orphan_first = cell;
    g->orphan_last = cell;
    return kOk;
}

} // extern "C"
