// A call reserved by a script for later (CLuaTinkerWrapper's reserved-call map).
#pragma once

namespace ks::script {

class ILuaTinkerEvent {
public:
    virtual void Execute() = 0;
    // Frees the record; it is not used afterwards.
    virtual void Release() = 0;

protected:
    ~ILuaTinkerEvent() = default;
};

}  // namespace ks::script
