// Placeholder until the value dump lands: 'D' writes nothing.
struct FormatSink;
void WriteValueDumpDirective(FormatSink& sink, const void* value) {}
