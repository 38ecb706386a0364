#pragma once

// A component of the reader: created once at launch, in a fixed order, and
// kept until quit. setup() runs once every component exists, so a component
// may look the others up there; finalize() runs once at quit, in reverse
// order of creation, before the component is destroyed.
class MivoraComponent {
public:
    virtual ~MivoraComponent() = default;

    virtual void setup() = 0;
    virtual void finalize() = 0;
};
