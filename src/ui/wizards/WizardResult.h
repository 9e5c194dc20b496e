#pragma once
// How a job wizard was closed.
enum TWizardResult
{
    wrCancelled = 0,
    wrSave = 1,
    wrSaveAndRun = 2 // "Save && Run": saved, and the job is to start now
};
