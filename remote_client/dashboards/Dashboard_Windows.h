#pragma once

class AppContext;
struct Dashboard_Factories;

// Makes the graph dashboard the dashboard factory's graph panel. Called
// once at program start.
void Register_Dashboard_Windows(AppContext& context, Dashboard_Factories& factories);
