/*
 * Exercises f_list, an intrusive doubly linked list whose elements derive from f_object_listable
 * and carry their own next and prev links. Destroying the list leaves its elements alive. Two
 * helpers walk the list from the head with GetNext and from the tail with GetPred; each advances
 * the pointer it is given and returns false at the end. The tests check order and count after
 * inserts and removals, the self-linked empty state, that list destruction unlinks elements, and
 * that misuse ends the process with exit code 100.
 */
#include <gtest/gtest.h>

#include <vector>

#include "f_list.h"

namespace {

// The smallest listable element; value is what the traversal helpers collect.
struct node : f_object_listable
{
    explicit node(int v) : value(v) {}
    int value;
};

// Collects values from head to tail; an empty list yields an empty vector because GetHead returns
// null.
std::vector<int> Forward(const f_list<node>& list)
{
    std::vector<int> out;
    node* cur = list.GetHead();
    if (cur) {
        out.push_back(cur->value);
        while (list.GetNext(cur))
            out.push_back(cur->value);
    }
    return out;
}

// The same walk from the tail, so a broken prev link shows up even when the forward order is
// right.
std::vector<int> Backward(const f_list<node>& list)
{
    std::vector<int> out;
    node* cur = list.GetTail();
    if (cur) {
        out.push_back(cur->value);
        while (list.GetPred(cur))
            out.push_back(cur->value);
    }
    return out;
}

class ListTest : public ::testing::Test
{
protected:
    // The threadsafe style re-runs the test binary for each death test, so the asserting child
    // starts in a fresh process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_F(ListTest, FreshListIsEmpty)
{
    f_list<node> list;
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_TRUE(Forward(list).empty());
}

TEST_F(ListTest, OperationsKeepOrderAndCount)
{
    // Each case starts from the list 1 2 3 and applies one change.
    struct Case
    {
        const char* what;
        // apply receives the list, the three linked nodes as an array reference, and the spare
        // node x whose value is 9.
        void (*apply)(f_list<node>&, node* (&)[3], node&);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"append", [](f_list<node>& l, node* (&)[3], node& x) { l.AddToTail(&x); }, {1, 2, 3, 9}},
        {"before head becomes head", [](f_list<node>& l, node* (&n)[3], node& x) { l.AddBefore(n[0], &x); }, {9, 1, 2, 3}},
        {"before middle", [](f_list<node>& l, node* (&n)[3], node& x) { l.AddBefore(n[2], &x); }, {1, 2, 9, 3}},
        {"remove head", [](f_list<node>& l, node* (&n)[3], node&) { l.Remove(n[0]); }, {2, 3}},
        {"remove middle", [](f_list<node>& l, node* (&n)[3], node&) { l.Remove(n[1]); }, {1, 3}},
        {"remove tail", [](f_list<node>& l, node* (&n)[3], node&) { l.Remove(n[2]); }, {1, 2}},
    };
    for (const Case& c : cases) {
        // The nodes live outside the inner block, so the list is destroyed first and the unlink
        // check below can still read their links.
        node a(1), b(2), d(3), x(9);
        node* n[3] = {&a, &b, &d};
        {
            f_list<node> list;
            for (node* e : n)
                list.AddToTail(e);
            c.apply(list, n, x);
            EXPECT_EQ(Forward(list), c.expected) << c.what;
            // For "remove head", expected {2, 3} gives reversed {3, 2}.
            std::vector<int> reversed(c.expected.rbegin(), c.expected.rend());
            EXPECT_EQ(Backward(list), reversed) << c.what;
            EXPECT_EQ(list.GetCount(), c.expected.size()) << c.what;
        }
        // The list's destructor unlinked every survivor.
        for (node* e : {&a, &b, &d, &x})
            EXPECT_TRUE(e->next == nullptr && e->prev == nullptr) << c.what;
    }
}

TEST_F(ListTest, RemovingTheOnlyElementRestoresTheEmptyState)
{
    node a(1);
    f_list<node> list;
    list.AddToTail(&a);
    list.Remove(&a);
    EXPECT_EQ(list.GetCount(), 0u);
    // An empty list is a ring whose sentinel is the list itself.
    EXPECT_EQ(list.next, &list);
    EXPECT_EQ(list.prev, &list);
    EXPECT_EQ(a.next, nullptr);
}

TEST_F(ListTest, DestroyingAFullListLeavesElementsAliveAndUnlinked)
{
    auto* a = new node(1);
    auto* b = new node(2);
    {
        f_list<node> list;
        list.AddToTail(a);
        list.AddToTail(b);
    }
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(b->prev, nullptr);
    delete a; // would assert if still linked
    delete b;
}

void AddToTwoLists()
{
    node a(1);
    f_list<node> one;
    f_list<node> two;
    one.AddToTail(&a);
    two.AddToTail(&a);
}

void AddBeforeAnUnlinkedAnchor()
{
    node a(1);
    node b(2);
    f_list<node> list;
    list.AddBefore(&a, &b);
}

void RemoveAnUnlinkedElement()
{
    node a(1);
    f_list<node> list;
    list.Remove(&a);
}

TEST_F(ListTest, MisuseIsAFatalAssertion)
{
    // Each misuse must fail an assertion inside f_list.h; the pattern fixes the file name but
    // accepts any line.
    const char* message = "Assertion failed at .*f_list\\.h:[0-9]+\n";
    EXPECT_EXIT(AddToTwoLists(), ::testing::ExitedWithCode(100), message);
    EXPECT_EXIT(AddBeforeAnUnlinkedAnchor(), ::testing::ExitedWithCode(100), message);
    EXPECT_EXIT(RemoveAnUnlinkedElement(), ::testing::ExitedWithCode(100), message);
}

// Deleting an element that is still linked is caught in the element's own code, not in the list.
TEST_F(ListTest, DestroyingALinkedElementIsAFatalAssertion)
{
    EXPECT_EXIT(
        {
            f_list<node> list;
            auto* a = new node(1);
            list.AddToTail(a);
            delete a;
        },
        ::testing::ExitedWithCode(100), "Assertion failed at .*f_object_listable\\.cpp:[0-9]+\n");
}
