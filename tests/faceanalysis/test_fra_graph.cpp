/*
 * Checks a maximum flow graph from its stored records up to the cut it reports. Random problems
 * are described in a Problem, built into a graph, solved, and judged by two independent
 * references: trying every cut on small graphs, and a separate flow algorithm on grids. Since a
 * run uses up the capacities, the cut is always priced from the Problem and not from the graph.
 * Small hand-built graphs pin down what the random ones cannot: field values, limits, error codes,
 * tie-breaking and the pool of orphan cells. Each graph goes through init, nodes, capacities and
 * edges, run, reading and free, in that order.
 */
#include "fra_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <vector>

namespace {

// One edge holds both directions: cap from i to j and rev from j to i.
struct Edge
{
    int i, j, cap, rev;
};

// A graph description kept beside the graph, since a run consumes the residuals.
struct Problem
{
    int n = 0;
    std::vector<int64_t> source, sink; // summed terminal capacities per node
    // The single calls are kept beside the sums so that buildGraph can replay them one by one; the
    // graph has to fold several calls for one node by itself.
    std::vector<std::vector<int>> tweights; // each call: node, source, sink
    std::vector<Edge> edges;
};

// Builds the graph in the calling order the segmentations use.
void buildGraph(const Problem &p, fra_graph &g)
{
    // Every edge takes two arcs, one for each direction, hence twice the edge count. The ASSERT
    // macros return without a value, so this function has to stay void and fill the graph through
    // a reference.
    ASSERT_EQ(fra_graph_init(nullptr, &g, p.n, int32_t(2 * p.edges.size())), 0);
    // Ids must come out as 0 to n - 1, because the calls and edges of the Problem refer to nodes
    // by these numbers.
    for (int k = 0; k < p.n; ++k)
        ASSERT_EQ(fra_graph_add_node(&g), k);
    for (const auto &t : p.tweights)
        ASSERT_EQ(fra_graph_add_tweights(&g, t[0], t[1], t[2]), 0);
    for (const Edge &e : p.edges)
        ASSERT_EQ(fra_graph_add_edge(&g, e.i, e.j, e.cap, e.rev), 0);
}

// Capacity of the cut that puts the nodes with sink[k] on the sink side.
int64_t cutCapacity(const Problem &p, const std::vector<bool> &onSink)
{
    int64_t c = 0;
    // A node on the sink side has its source capacity cut, and a node on the source side its sink
    // capacity.
    for (int k = 0; k < p.n; ++k)
        c += onSink[k] ? p.source[k] : p.sink[k];
    // An edge counts in the direction that leaves the source side: with i on the source side and j
    // on the sink side it costs cap, the other way round rev, and nothing when both lie on one
    // side.
    for (const Edge &e : p.edges) {
        if (!onSink[e.i] && onSink[e.j])
            c += e.cap;
        if (!onSink[e.j] && onSink[e.i])
            c += e.rev;
    }
    return c;
}

// Reads the sink bit alone, so a node that belongs to no tree counts as source side.
std::vector<bool> sinkFlags(const fra_graph &g, int n)
{
    std::vector<bool> s(n);
    for (int k = 0; k < n; ++k)
        s[k] = (g.nodes[k].flags & FRA_GRAPH_SINK) != 0;
    return s;
}

// Builds a new graph for each call, which lets a test solve the same Problem twice. The flags are
// copied out before the nodes are freed.
std::vector<bool> solve(const Problem &p)
{
    fra_graph g;
    buildGraph(p, g);
    EXPECT_EQ(fra_graph_maxflow(nullptr, &g), 0);
    std::vector<bool> s = sinkFlags(g, p.n);
    fra_graph_free(nullptr, &g);
    return s;
}

// Prices all 2^n ways to split the nodes and keeps the cheapest, at most 1,024 for the 10 nodes
// randomSmall allows. The 32-bit shift needs n below 32.
int64_t bruteForceMinCut(const Problem &p)
{
    int64_t best = std::numeric_limits<int64_t>::max();
    std::vector<bool> s(p.n);
    for (uint32_t m = 0; m < (1u << p.n); ++m) {
        // Bit k of m puts node k on the sink side: m = 5 puts nodes 0 and 2 there.
        for (int k = 0; k < p.n; ++k)
            s[k] = (m >> k) & 1;
        best = std::min(best, cutCapacity(p, s));
    }
    return best;
}

// Keeps the call list and the sums in step. Both sum vectors must already have their full size.
void addTweights(Problem &p, int node, int source, int sink)
{
    p.tweights.push_back({node, source, sink});
    p.source[node] += source;
    p.sink[node] += sink;
}

Problem randomSmall(std::mt19937 &rng)
{
    Problem p;
    // Two nodes at least, so that a self-loop can be redirected to another node below.
    p.n = std::uniform_int_distribution<int>(2, 10)(rng);
    p.source.assign(p.n, 0);
    p.sink.assign(p.n, 0);
    std::uniform_int_distribution<int> cap(0, 12);
    std::uniform_int_distribution<int> node(0, p.n - 1);
    // Some nodes get several calls, some none.
    const int calls = std::uniform_int_distribution<int>(0, 2 * p.n)(rng);
    for (int k = 0; k < calls; ++k)
        addTweights(p, node(rng), cap(rng), cap(rng));
    const int edges = std::uniform_int_distribution<int>(0, 3 * p.n)(rng);
    for (int k = 0; k < edges; ++k) {
        Edge e{node(rng), node(rng), cap(rng), cap(rng)};
        // Turns a self-loop into an edge to the next node, wrapping at the end: with 5 nodes, 4 to
        // 4 becomes 4 to 0.
        if (e.i == e.j)
            e.j = (e.j + 1) % p.n;
        // Edges 0, 4, 8 and so on become one-way.
        if (k % 4 == 0)
            e.rev = 0;
        p.edges.push_back(e);
        // Edges 0, 10 and 20 are repeated exactly, while 5, 15 and 25 get a partner in the
        // opposite direction with new capacities. The graph must add parallel edges up.
        if (k % 5 == 0) // a duplicate, in either direction
            p.edges.push_back(k % 2 ? Edge{e.j, e.i, cap(rng), cap(rng)} : e);
    }
    return p;
}

TEST(MaxFlowGraph, RandomSmallGraphsFindAMinimumCut)
{
    std::mt19937 rng(35);
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        const Problem p = randomSmall(rng);
        const std::vector<bool> s = solve(p);
        // Several cuts can share the lowest capacity, so the capacities are compared and not the
        // flags. The flags only have to repeat from run to run.
        EXPECT_EQ(cutCapacity(p, s), bruteForceMinCut(p));
        EXPECT_EQ(solve(p), s) << "a second run reads differently";
    }
}

// Maximum flow by shortest augmenting paths on an explicit residual network.
class EdmondsKarp
{
public:
    explicit EdmondsKarp(int nodes) : m_first(nodes, -1) {}

    // Appends the two directions as neighbours, an even index and the odd one after it. That makes
    // a ^ 1 the opposite of arc a, which run relies on.
    void add(int u, int v, int64_t cap, int64_t rev)
    {
        m_to.push_back(v);
        m_cap.push_back(cap);
        m_next.push_back(m_first[u]);
        m_first[u] = int(m_to.size()) - 1;
        m_to.push_back(u);
        m_cap.push_back(rev);
        m_next.push_back(m_first[v]);
        m_first[v] = int(m_to.size()) - 1;
    }

    // Repeats a breadth-first search and pushes flow along the path found until t is out of reach.
    // The capacities are used up on the way, so a second call with the same ends returns 0.
    int64_t run(int s, int t)
    {
        int64_t flow = 0;
        const int n = int(m_first.size());
        // The arc through which each node was reached; -1 means not reached, and -2 marks the
        // start so that it is not entered again.
        std::vector<int> via(n);
        for (;;) {
            std::fill(via.begin(), via.end(), -1);
            std::deque<int> queue{s};
            via[s] = -2;
            while (!queue.empty() && via[t] == -1) {
                const int u = queue.front();
                queue.pop_front();
                for (int a = m_first[u]; a != -1; a = m_next[a]) {
                    if (m_cap[a] > 0 && via[m_to[a]] == -1) {
                        via[m_to[a]] = a;
                        queue.push_back(m_to[a]);
                    }
                }
            }
            // With no path left the flow is maximal, and by the max-flow min-cut theorem it equals
            // the capacity of a minimum cut.
            if (via[t] == -1)
                return flow;
            int64_t b = std::numeric_limits<int64_t>::max();
            // The opposite arc's head is the node this arc comes from, so the walk goes back from
            // t to s and finds the smallest capacity on the path.
            for (int v = t; v != s; v = m_to[via[v] ^ 1])
                b = std::min(b, m_cap[via[v]]);
            // What an arc loses its opposite gains, so a later path can take the flow back: 5 and
            // 0 become 2 and 3 after pushing 3.
            for (int v = t; v != s; v = m_to[via[v] ^ 1]) {
                m_cap[via[v]] -= b;
                m_cap[via[v] ^ 1] += b;
            }
            flow += b;
        }
    }

private:
    std::vector<int> m_first, m_to, m_next;
    std::vector<int64_t> m_cap;
};

// 900 nodes are far too many to try every cut, so the reference here is the flow value, which the
// capacity of the reported cut must equal.
TEST(MaxFlowGraph, RandomGridsReachTheEdmondsKarpFlow)
{
    constexpr int kSide = 30;
    std::mt19937 rng(3535);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        Problem p;
        p.n = kSide * kSide;
        p.source.assign(p.n, 0);
        p.sink.assign(p.n, 0);
        // Capacities in the segmentations' units, whole costs shifted left by 16.
        std::uniform_int_distribution<int> unit(0, 40);
        for (int k = 0; k < p.n; ++k) {
            int source = unit(rng), sink = unit(rng);
            if (k % 3 == 0)
                source = 0;
            // The largest value, 40 << 16 = 2,621,440, fits an int easily. Every third node has no
            // source capacity.
            addTweights(p, k, source << 16, sink << 16);
        }
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const int k = y * kSide + x;
                if (y + 1 < kSide) {
                    const int c = unit(rng) << 16;
                    p.edges.push_back({k, k + kSide, c, c});
                }
                // Downward edges are equal in both directions in all rounds; edges to the right
                // are so in odd rounds and get a separate reverse capacity in even ones.
                if (x + 1 < kSide) {
                    const int c = unit(rng) << 16;
                    p.edges.push_back({k, k + 1, c, round % 2 ? c : unit(rng) << 16});
                }
            }
        }

        // Two extra nodes stand for the source and the sink, which this network needs as ordinary
        // nodes.
        EdmondsKarp ek(p.n + 2);
        const int s = p.n, t = p.n + 1;
        for (int k = 0; k < p.n; ++k) {
            ek.add(s, k, p.source[k], 0);
            ek.add(k, t, p.sink[k], 0);
        }
        for (const Edge &e : p.edges)
            ek.add(e.i, e.j, e.cap, e.rev);

        const std::vector<bool> flags = solve(p);
        EXPECT_EQ(cutCapacity(p, flags), ek.run(s, t));
        EXPECT_EQ(solve(p), flags);
    }
}

TEST(MaxFlowGraph, TerminalCapacitiesCancelAndFold)
{
    struct Case
    {
        std::vector<std::vector<int>> calls; // source, sink per call
        // Source minus sink over all calls: 5 - 3 + 0 - 4 = -2. A positive rest ties the node to
        // the source, a negative one to the sink, and 0 leaves it free.
        int32_t stored;
        int32_t parentAfterRun;
        bool sinkSide;
    };
    const Case cases[] = {
        {{{5, 3}}, 2, FRA_GRAPH_TERMINAL, false},
        {{{5, 3}, {0, 4}}, -2, FRA_GRAPH_TERMINAL, true},
        {{{3, 5}, {6, 0}}, 4, FRA_GRAPH_TERMINAL, false},
        {{{7, 7}}, 0, FRA_GRAPH_FREE, false},
        {{}, 0, FRA_GRAPH_FREE, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        fra_graph g;
        ASSERT_EQ(fra_graph_init(nullptr, &g, 1, 0), 0);
        ASSERT_EQ(fra_graph_add_node(&g), 0);
        for (const auto &call : c.calls)
            ASSERT_EQ(fra_graph_add_tweights(&g, 0, call[0], call[1]), 0);
        EXPECT_EQ(g.nodes[0].terminal, c.stored);
        ASSERT_EQ(fra_graph_maxflow(nullptr, &g), 0);
        EXPECT_EQ(g.nodes[0].parent, c.parentAfterRun);
        EXPECT_EQ((g.nodes[0].flags & FRA_GRAPH_SINK) != 0, c.sinkSide);
        fra_graph_free(nullptr, &g);
    }
}

TEST(MaxFlowGraph, NodesWithoutTerminalCapacityEndAtOnceOnTheSourceSide)
{
    fra_graph g;
    ASSERT_EQ(fra_graph_init(nullptr, &g, 4, 8), 0);
    for (int k = 0; k < 4; ++k)
        fra_graph_add_node(&g);
    g.nodes[2].flags = 0xff; // cleared by the run
    fra_graph_add_edge(&g, 0, 1, 9, 9);
    fra_graph_add_edge(&g, 1, 2, 9, 0);
    fra_graph_add_edge(&g, 2, 3, 9, 9);
    ASSERT_EQ(fra_graph_maxflow(nullptr, &g), 0);
    // Without terminal capacity there is no root to grow a tree from, so the time does not advance
    // despite the edges.
    EXPECT_EQ(g.time, 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(g.nodes[k].parent, FRA_GRAPH_FREE);
        EXPECT_EQ(g.nodes[k].flags & 7, 0);
    }
    fra_graph_free(nullptr, &g);
}

TEST(MaxFlowGraph, RecordAfterInitAndAdds)
{
    fra_graph g;
    ASSERT_EQ(fra_graph_init(nullptr, &g, 2, 3), 0);
    // The node limit is one above the requested count, while the arc limit is the requested count
    // itself.
    EXPECT_EQ(g.node_limit, 3);
    EXPECT_EQ(g.arc_limit, 3);
    EXPECT_EQ(g.node_count, 0);
    EXPECT_EQ(g.arc_count, 0);

    EXPECT_EQ(fra_graph_add_node(&g), 0);
    EXPECT_EQ(fra_graph_add_node(&g), 1);
    EXPECT_EQ(fra_graph_add_node(&g), -1) << "beyond the requested count";
    // The refused third node is still counted, so node_count can exceed the number of usable
    // nodes.
    EXPECT_EQ(g.node_count, 3);
    EXPECT_EQ(g.nodes[1].first, -1);
    EXPECT_EQ(g.nodes[1].parent, -1);
    EXPECT_EQ(g.nodes[1].next, -1);
    EXPECT_EQ(g.nodes[1].terminal, 0);

    // The edge becomes arcs 0 and 1, each naming the other as its sister. Arc 0 starts at node 0
    // with 4, arc 1 at node 1 with 6.
    ASSERT_EQ(fra_graph_add_edge(&g, 0, 1, 4, 6), 0);
    EXPECT_EQ(g.arc_count, 2);
    EXPECT_EQ(g.nodes[0].first, 0);
    EXPECT_EQ(g.nodes[1].first, 1);
    const fra_graph_arc &a = g.arcs[0], &b = g.arcs[1];
    EXPECT_EQ(a.head, 1);
    EXPECT_EQ(a.sister, 1);
    EXPECT_EQ(a.residual, 4);
    EXPECT_EQ(a.next, -1);
    EXPECT_EQ(b.head, 0);
    EXPECT_EQ(b.sister, 0);
    EXPECT_EQ(b.residual, 6);

    // Arc count + 1 reaches the limit of 3: the pair is counted and dropped.
    ASSERT_EQ(fra_graph_add_edge(&g, 1, 0, 7, 7), 0);
    EXPECT_EQ(g.arc_count, 4);
    EXPECT_EQ(g.nodes[0].first, 0);
    EXPECT_EQ(g.nodes[1].first, 1);
    EXPECT_EQ(g.arcs[2].head, 0) << "the spare arc stays zero";
    EXPECT_EQ(g.arcs[2].residual, 0);

    // An edge to a refused node is dropped too.
    fra_graph h;
    ASSERT_EQ(fra_graph_init(nullptr, &h, 2, 8), 0);
    // One node is added although two were requested, so id 1 is within the limit but not in use.
    fra_graph_add_node(&h);
    fra_graph_add_edge(&h, 0, -1, 1, 1);
    fra_graph_add_edge(&h, 0, 1, 1, 1);
    fra_graph_add_tweights(&h, 1, 3, 0);
    // Both dropped edges were counted, two arcs each, yet node 0 still has an empty list.
    EXPECT_EQ(h.arc_count, 4);
    EXPECT_EQ(h.nodes[0].first, -1);
    fra_graph_free(nullptr, &h);

    fra_graph_free(nullptr, &g);
    // Free also clears the record, so the old pointer and limit do not linger.
    EXPECT_EQ(g.nodes, nullptr);
    EXPECT_EQ(g.node_limit, 0);
}

TEST(MaxFlowGraph, ArcListsAreNewestFirst)
{
    fra_graph g;
    ASSERT_EQ(fra_graph_init(nullptr, &g, 3, 6), 0);
    for (int k = 0; k < 3; ++k)
        fra_graph_add_node(&g);
    fra_graph_add_edge(&g, 0, 1, 1, 1);
    fra_graph_add_edge(&g, 0, 2, 1, 1);
    fra_graph_add_edge(&g, 1, 0, 1, 1);
    std::vector<int> arcs0;
    for (int a = g.nodes[0].first; a != -1; a = g.arcs[a].next)
        arcs0.push_back(a);
    // The edges make the pairs 0/1, 2/3 and 4/5. Node 0 owns 0, 2 and, as the reverse of 1->0, arc
    // 5. Each new arc goes to the head of the list, and this order decides ties between parents.
    EXPECT_EQ(arcs0, (std::vector<int>{5, 2, 0}));
    fra_graph_free(nullptr, &g);
}

TEST(MaxFlowGraph, NullRecordsAndNodeLimits)
{
    // Null records give an error code, except that add_node answers -1 as it does for a refused
    // node, and free accepts null.
    EXPECT_EQ(fra_graph_init(nullptr, nullptr, 3, 3), -4003);
    EXPECT_EQ(fra_graph_add_edge(nullptr, 0, 1, 1, 1), -4003);
    EXPECT_EQ(fra_graph_add_tweights(nullptr, 0, 1, 1), -4003);
    EXPECT_EQ(fra_graph_maxflow(nullptr, nullptr), -4003);
    EXPECT_EQ(fra_graph_add_node(nullptr), -1);
    fra_graph_free(nullptr, nullptr);

    struct Case
    {
        int32_t nodes;
        int status;
    };
    for (const Case c : {Case{0, 0}, Case{-1, -4007}, Case{-5, -4007}, Case{81921, -4007},
                         Case{200000, -4007}}) {
        SCOPED_TRACE(c.nodes);
        fra_graph g;
        // Init accepts even impossible node counts; the run reports them. 81,921 is the first
        // count above the limit, and 0 nodes is a valid request.
        ASSERT_EQ(fra_graph_init(nullptr, &g, c.nodes, 4), 0);
        EXPECT_EQ(fra_graph_maxflow(nullptr, &g), c.status);
        EXPECT_EQ(g.blocks, nullptr);
        fra_graph_free(nullptr, &g);
    }
}

// A chain of 81,920 nodes: source at one end, sink at the other, one bottleneck.
TEST(MaxFlowGraph, LargestGraphRuns)
{
    constexpr int kN = FRA_GRAPH_MAX_NODES;
    fra_graph g;
    ASSERT_EQ(fra_graph_init(nullptr, &g, kN, 2 * (kN - 1)), 0);
    for (int k = 0; k < kN; ++k)
        ASSERT_EQ(fra_graph_add_node(&g), k);
    fra_graph_add_tweights(&g, 0, 100, 0);
    fra_graph_add_tweights(&g, kN - 1, 0, 100);
    // The arc out of node 27,306 (81,920 / 3) carries 7 and the others 50, so the flow is 7 and
    // the cut lies right behind that node.
    for (int k = 0; k + 1 < kN; ++k)
        fra_graph_add_edge(&g, k, k + 1, k == kN / 3 ? 7 : 50, 0);
    ASSERT_EQ(fra_graph_maxflow(nullptr, &g), 0);
    for (int k = 0; k < kN; k += 997)
        EXPECT_EQ((g.nodes[k].flags & FRA_GRAPH_SINK) != 0, k > kN / 3) << k;
    // 100 units of source capacity less the 7 that got through.
    EXPECT_EQ(g.nodes[0].terminal, 93);
    fra_graph_free(nullptr, &g);
}

// Node 1 joins the sink tree, loses it when the sink root saturates and finds no
// other way. Free nodes read as source side: with its last (sink) flag, node 1
// would put the cut on the unsaturated arc from a free source-side neighbour.
TEST(MaxFlowGraph, NodeCutOffDuringAdoptionReadsAsSourceSide)
{
    fra_graph g;
    ASSERT_EQ(fra_graph_init(nullptr, &g, 4, 6), 0);
    for (int k = 0; k < 4; ++k)
        fra_graph_add_node(&g);
    fra_graph_add_tweights(&g, 0, 0, 1);  // sink root, taken first
    fra_graph_add_tweights(&g, 2, 10, 0); // source root
    // One unit flows 2->1->0 and fills this arc and the sink root at the same moment, which leaves
    // node 1 without a parent.
    fra_graph_add_edge(&g, 2, 1, 1, 0);
    fra_graph_add_edge(&g, 1, 0, 10, 0);
    fra_graph_add_edge(&g, 3, 1, 6, 0);   // node 3 never joins a tree
    ASSERT_EQ(fra_graph_maxflow(nullptr, &g), 0);
    EXPECT_EQ(g.nodes[1].parent, FRA_GRAPH_FREE);
    EXPECT_EQ(g.nodes[0].parent, FRA_GRAPH_FREE);
    EXPECT_EQ(g.nodes[3].parent, FRA_GRAPH_FREE);
    // With all four on the source side the cut costs the sink capacity of node 0, which is 1 and
    // equals the flow. Node 1 on the sink side would add the arcs 2->1 and 3->1, 1 + 6 more.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(g.nodes[k].flags & FRA_GRAPH_SINK, 0) << k;
    EXPECT_EQ(g.nodes[2].terminal, 9);
    EXPECT_EQ(g.arcs[0].residual, 0) << "the edge 2 -> 1 carries the flow";
    fra_graph_free(nullptr, &g);
}

// Three source roots 0, 1, 3 feed node 2, which feeds the sink root 4; arcs 0..7 are
// 0->2, 2->0, 1->2, 2->1, 3->2, 2->3, 2->4, 4->2, so node 2 lists 6, 5, 3, 1.
// Growth: 0 takes 2 (parent 2->0, distance 2); 1 and then 3 are as near and
// equally stamped, so 2 moves to 2->1 and then to 2->3. The sink root finds the
// path 2->4 and pushes 1, which saturates 3->2: 2 becomes an orphan whose roots 1
// and 0 lie at distance 1 alike; the tie keeps the earlier arc of its list, 2->1.
// The sink's remaining 4 then flow through 1, and 0 gives nothing.
TEST(MaxFlowGraph, TreeTiesKeepTheFirstCandidate)
{
    fra_graph g;
    ASSERT_EQ(fra_graph_init(nullptr, &g, 5, 8), 0);
    for (int k = 0; k < 5; ++k)
        fra_graph_add_node(&g);
    fra_graph_add_tweights(&g, 0, 10, 0);
    fra_graph_add_tweights(&g, 1, 10, 0);
    fra_graph_add_tweights(&g, 3, 10, 0);
    fra_graph_add_tweights(&g, 4, 0, 5);
    fra_graph_add_edge(&g, 0, 2, 10, 0);
    fra_graph_add_edge(&g, 1, 2, 10, 0);
    fra_graph_add_edge(&g, 3, 2, 1, 0);
    fra_graph_add_edge(&g, 2, 4, 10, 0);
    ASSERT_EQ(fra_graph_maxflow(nullptr, &g), 0);

    EXPECT_EQ(g.nodes[2].parent, 3) << "the adoption tie goes to 2->1";
    EXPECT_EQ(g.nodes[2].distance, 2);
    EXPECT_EQ(g.nodes[2].stamp, 4u) << "adopted after the fourth growth step";
    // The adoption's walks stamp the roots they reach at distance 1; 3 is not walked.
    for (int k : {0, 1, 3}) {
        EXPECT_EQ(g.nodes[k].distance, 1) << k;
        EXPECT_EQ(g.nodes[k].stamp, k == 3 ? 0u : 4u) << k;
    }
    // The flow of 5 splits into 1 through node 3 and 4 through node 1, which leaves them 9 and 6
    // of their 10. Arc 2->4 carries all 5, and the sink root is used up.
    const int32_t terminal[5] = {10, 6, 0, 9, 0};
    const int32_t residual[8] = {10, 0, 6, 4, 0, 1, 5, 5};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(g.nodes[k].terminal, terminal[k]) << "node " << k;
    for (int a = 0; a < 8; ++a)
        EXPECT_EQ(g.arcs[a].residual, residual[a]) << "arc " << a;
    // The freed sink root rejoins from 2, one step further out.
    EXPECT_EQ(g.nodes[4].parent, 7);
    // Node 2 lies at distance 2, and the former sink root hangs below it.
    EXPECT_EQ(g.nodes[4].distance, 3);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(g.nodes[k].flags & FRA_GRAPH_SINK, 0) << k;
    fra_graph_free(nullptr, &g);
}

// Orphan cells come from blocks of N cells, the first of them the header; two
// nodes leave one free cell a block, so a run with many orphans chains blocks.
TEST(MaxFlowGraph, OrphanBlocksChainAndCellsReturn)
{
    fra_graph g;
    ASSERT_EQ(fra_graph_init(nullptr, &g, 4, 0), 0);
    ASSERT_EQ(fra_graph_maxflow(nullptr, &g), 0);
    ASSERT_NE(g.blocks, nullptr);
    // The run on a graph without nodes already sets up the first block. For a limit of 4 nodes it
    // has 4 cells: the header and three free ones, linked in order.
    EXPECT_EQ(g.free_cells, g.blocks + 1);
    EXPECT_EQ(g.blocks[1].next, g.blocks + 2);
    EXPECT_EQ(g.blocks[3].next, nullptr);
    EXPECT_EQ(g.blocks[0].next, nullptr);

    fra_graph_orphan *first = g.blocks;
    for (int k = 0; k < 4; ++k)
        fra_graph_add_node(&g);
    // Two at the back and one at the front give the order 1, 2, 3 and use up the three free cells.
    ASSERT_EQ(fra_graph_orphan_back(&g, 2), 0);
    ASSERT_EQ(fra_graph_orphan_back(&g, 3), 0);
    ASSERT_EQ(fra_graph_orphan_front(&g, 1), 0);
    EXPECT_EQ(g.orphan_first->node, 1);
    EXPECT_EQ(g.orphan_first->next->node, 2);
    EXPECT_EQ(g.orphan_last->node, 3);
    EXPECT_EQ(g.nodes[1].parent, FRA_GRAPH_ORPHAN);
    EXPECT_EQ(g.free_cells, nullptr);
    ASSERT_EQ(fra_graph_orphan_front(&g, 0), 0) << "takes a second block";
    EXPECT_NE(g.blocks, first);
    // The new block goes to the head of the chain and its header points to the old one, so free
    // can reach both.
    EXPECT_EQ(g.blocks[0].next, first);
    EXPECT_EQ(g.orphan_first, g.blocks + 1);
    EXPECT_EQ(g.orphan_first->next->node, 1);
    fra_graph_free(nullptr, &g);
    EXPECT_EQ(g.blocks, nullptr);
}

TEST(MaxFlowGraph, SingleNodeGraphRunsWithAUsableBlock)
{
    fra_graph g;
    ASSERT_EQ(fra_graph_init(nullptr, &g, 1, 0), 0);
    fra_graph_add_node(&g);
    fra_graph_add_tweights(&g, 0, 1, 2);
    ASSERT_EQ(fra_graph_maxflow(nullptr, &g), 0);
    // A block with one cell per node would hold nothing but the header here. There has to be a
    // free cell all the same.
    ASSERT_NE(g.free_cells, nullptr);
    fra_graph_orphan *cell = fra_graph_orphan_cell(&g);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->next, nullptr);
    EXPECT_EQ(g.nodes[0].flags & FRA_GRAPH_SINK, FRA_GRAPH_SINK);
    fra_graph_free(nullptr, &g);
}

} // namespace
