/*
 * Shows a test which calls reach a component and in what order, across several components that
 * share one journal and differ by label. Nothing is logged until the test sets the journal.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/world/Component.h"

// Appends "<label>:<call>" to a shared journal for every call it receives.
class RecordingComponent : public Component
{
public:
    explicit RecordingComponent(Actor* owner) : Component(owner) {}
    ~RecordingComponent() override
    {
        // The destructor writes as well, so a journal that is set must outlive the component.
        if (journal)
        {
            journal->push_back(label + ":destroyed");
        }
    }

    void CulledUpdate(float) override { Note("culled"); }
    void Update(float) override { Note("update"); }
    void OnCollisionStay(const CollisionInfo&) override { Note("stay"); }
    void OnCollisionEnter(const CollisionInfo&) override { Note("enter"); }
    void OnCollisionExit(const CollisionInfo&) override { Note("exit"); }

    std::vector<std::string>* journal = nullptr;
    std::string label;

private:
    void Note(const char* call)
    {
        if (journal)
        {
            journal->push_back(label + ":" + call);
        }
    }
};

// Behaves like its base and differs only in type.
class DerivedRecordingComponent : public RecordingComponent
{
public:
    using RecordingComponent::RecordingComponent;
};
